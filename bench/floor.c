// SPDX-License-Identifier: MIT
/* The floor of the comparison: reads the input file in 4096-byte blocks and
   writes the given number of bytes to the output file in blocks of the same
   size. floor INPUT OUTPUT BYTES */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char buffer[4096];
    if (argc != 4) return 2;
    int in = open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    while (read(in, buffer, sizeof buffer) > 0) {
    }
    close(in);
    long left = atol(argv[3]);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) return 1;
    while (left > 0) {
        long n = left < (long)sizeof buffer ? left : (long)sizeof buffer;
        if (write(out, buffer, (size_t)n) != n) return 1;
        left -= n;
    }
    return close(out) != 0;
}
