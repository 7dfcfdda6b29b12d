// SPDX-License-Identifier: MIT
/* What a careful user would write with GMP for the jobs of bench/run, to
   measure the tools beside it: the same input file, the same output bytes
   (the trace on the standard output, the result file), buffered by stdio.
   gmp_jobs bigpow | permcount | bigprod | bigscale, run in the job's folder. */
#include <gmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The whole input file, with a 0 after it. */
static char* slurp(const char* name, size_t* size) {
    FILE* f = fopen(name, "rb");
    if (f == NULL) exit(1);
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* text = malloc((size_t)n + 1);
    if (text == NULL || fread(text, 1, (size_t)n, f) != (size_t)n) exit(1);
    text[n] = 0;
    fclose(f);
    *size = (size_t)n;
    return text;
}

/* The digits of text[from, to) up to the first stop byte (0 for none), or
   up to a 26; *end := where it stopped. */
static void digits_of(mpz_t x, const char* text, size_t from, size_t to, char stop, size_t* end) {
    char* digits = malloc(to - from + 2);
    size_t n = 0, i = from;
    for (; i < to && text[i] != stop && text[i] != 26; ++i)
        if (text[i] >= '0' && text[i] <= '9') digits[n++] = text[i];
    digits[n] = 0;
    if (n == 0) mpz_set_ui(x, 0);
    else mpz_set_str(x, digits, 10);
    free(digits);
    *end = i;
}

static void put_number(FILE* out, const mpz_t x, char** text, size_t* room) {
    size_t need = mpz_sizeinbase(x, 10) + 2;
    if (need > *room) {
        *room = need * 2;
        *text = realloc(*text, *room);
    }
    mpz_get_str(*text, 10, x);
    fputs(*text, out);
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* job = argv[1];
    char* text = NULL;
    size_t room = 0, size = 0, end = 0;
    mpz_t a, b;
    mpz_inits(a, b, NULL);
    if (strcmp(job, "bigpow") == 0) {
        char* in = slurp("long1.dat", &size);
        long base = 0, exponent = 0;
        if (sscanf(in, "%ld %ld", &base, &exponent) != 2) return 1;
        mpz_set_ui(a, 1);
        for (long step = 1; step <= exponent; ++step) {
            mpz_mul_ui(a, a, (unsigned long)labs(base));
            if (base < 0 && step % 2 == 1) putchar('-');
            put_number(stdout, a, &text, &room);
        }
        FILE* out = fopen("long1.sol", "wb");
        if (base < 0 && exponent % 2 == 1) fputc('-', out);
        put_number(out, a, &text, &room);
        fclose(out);
    } else if (strcmp(job, "permcount") == 0) {
        char* in = slurp("long2.dat", &size);
        long n = atol(in);
        FILE* out = fopen("long2.sol", "wb");
        mpz_set_ui(a, 1);
        for (long i = 1; i <= n; ++i) {
            mpz_mul_ui(a, a, (unsigned long)i);
            fprintf(out, "%ld--------", i);
            put_number(out, a, &text, &room);
            fputs("\r\n", out);
        }
        fclose(out);
    } else if (strcmp(job, "bigprod") == 0 || strcmp(job, "bigscale") == 0) {
        int prod = strcmp(job, "bigprod") == 0;
        char* in = slurp(prod ? "long3.dat" : "long.dat", &size);
        digits_of(a, in, 0, size, '\r', &end);
        while (end < size && in[end] != '\n') ++end;
        if (prod) digits_of(b, in, end, size, 0, &end);
        else mpz_set_si(b, atol(in + end + 1));
        mpz_mul(a, a, b);
        FILE* out = fopen(prod ? "long3.sol" : "long.sol", "wb");
        put_number(out, a, &text, &room);
        fclose(out);
    } else {
        return 2;
    }
    return 0;
}
