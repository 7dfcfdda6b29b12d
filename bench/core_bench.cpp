// SPDX-License-Identifier: MIT
// The core's hot loops, one at a time: reading a digit run, passing over
// bytes that are no digits, multiplying by an integer, writing a number to a
// disk file, and the long-by-long product, each in the forms the build and
// the CPU have. The first two are measured beside their definitions too: a
// digit run read one character a statement (tests/support/statement_loops.h)
// and mul_small in its portable form, which show what the fast forms save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "cpu.h"
#include "failure.h"
#include "long_num.h"
#include "long_text.h"
#include "statement_loops.h"

namespace {

// A text_file open for reading whose buffer already holds bytes and a CR
// after them, so that a digit run read up to at_eoln never calls the system.
void fill_input(text_file& f, const std::string& bytes) {
    f = text_file{};
    f.state = file_state::reading;
    std::memcpy(f.buffer, bytes.data(), bytes.size());
    f.buffer[bytes.size()] = 13;
    f.start = 0;
    f.end = static_cast<std::int32_t>(bytes.size()) + 1;
}

std::string random_digits(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + digit(rng));
    return s;
}

template <std::int32_t C>
void fill_number(long_num<C>& x, std::int32_t n, unsigned seed) {
    std::string digits = random_digits(static_cast<std::size_t>(n), seed);
    x.d[0] = n;
    for (std::int32_t i = 1; i <= n; ++i) x.d[i] = digits[static_cast<std::size_t>(i - 1)] - '0';
}

void read_digits_run(benchmark::State& state) {
    std::string run = random_digits(1000, 1);
    static text_file f;
    static long_num<1000> x;
    for (auto _ : state) {
        fill_input(f, run);
        clear_long(x);
        read_digits(x, f, digit_stop::at_eoln);
        benchmark::DoNotOptimize(x.d[1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(read_digits_run);

void read_digits_run_statements(benchmark::State& state) {
    std::string run = random_digits(1000, 1);
    static text_file f;
    static long_num<1000> x;
    for (auto _ : state) {
        fill_input(f, run);
        clear_long(x);
        support::statements::read_digits(x.d, 1000, f, at_eoln);
        benchmark::DoNotOptimize(x.d[1]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(read_digits_run_statements);

// A buffer of letters, blanks and LFs with no digit and no CR.
void read_digits_skipped(benchmark::State& state) {
    std::string letters;
    for (std::int32_t i = 0; i < text_buffer_size - 1; ++i) letters += i % 61 == 60 ? '\n' : "ab c"[i % 4];
    static text_file f;
    static long_num<1000> x;
    for (auto _ : state) {
        fill_input(f, letters);
        x.d[0] = 0;
        read_digits(x, f, digit_stop::at_eoln);
        benchmark::DoNotOptimize(x.d[0]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (text_buffer_size - 1));
}
BENCHMARK(read_digits_skipped);

void mul_small_1000(benchmark::State& state) {
    static long_num<1001> src;
    static long_num<1001> dst;
    fill_number(src, 1000, 2);
    std::int64_t k = state.range(0);
    for (auto _ : state) {
        mul_small(dst, src, k);
        benchmark::DoNotOptimize(dst.d[1]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(mul_small_1000)->Arg(2)->Arg(450)->Arg(214748364);

void mul_small_1000_portable(benchmark::State& state) {
    static long_num<1001> src;
    static long_num<1001> dst;
    fill_number(src, 1000, 2);
    std::int64_t k = state.range(0);
    cpu::choose(0);
    for (auto _ : state) {
        mul_small(dst, src, k);
        benchmark::DoNotOptimize(dst.d[1]);
    }
    cpu::choose(cpu::form_count() - 1);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(mul_small_1000_portable)->Arg(2)->Arg(450)->Arg(214748364);

// Into a file kept open, so that the buffer is written out every few
// numbers, as when a tool writes a long number to its result file.
void write_long_to_disk(benchmark::State& state) {
    static long_num<1000> x;
    fill_number(x, 1000, 3);
    char name[] = "/tmp/core-bench-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        state.SkipWithError("no scratch file");
        return;
    }
    close(fd);
    static text_file f;
    open_write(f, name);
    for (auto _ : state) write_long(f, x);
    close_file(f);
    unlink(name);
    if (pending_failure() != 0) state.SkipWithError("writing failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(write_long_to_disk);

void mul_long_square(benchmark::State& state) {
    static long_num<1000> a;
    static long_num<1000> b;
    static long_num<2000> product;
    std::int32_t n = static_cast<std::int32_t>(state.range(0));
    fill_number(a, n, 4);
    fill_number(b, n, 5);
    for (auto _ : state) {
        mul_long(product, a, b);
        benchmark::DoNotOptimize(product.d[1]);
    }
}
BENCHMARK(mul_long_square)->Arg(500)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
