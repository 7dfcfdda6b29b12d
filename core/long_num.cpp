#include "long_num.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace long_ops {

namespace {
constexpr std::int64_t element_max = 2147483647;
}

void clear(std::int32_t* x, std::int32_t cap) {
    std::memset(x, 0, sizeof(std::int32_t) * static_cast<std::size_t>(cap + 1));
}

bool push_digit(std::int32_t* x, std::int32_t cap, std::int32_t digit) {
    std::int32_t n = x[0];
    if (n >= cap) return false;
    for (std::int32_t i = n; i >= 1; --i) x[i + 1] = x[i];
    x[1] = digit;
    x[0] = n + 1;
    return true;
}

namespace {

// The two decimal digits of each value below 100 as two elements, the low
// digit first, to be stored with one copy.
struct digit_pair {
    std::int32_t low, high;
};
struct digit_pair_table {
    digit_pair of[100];
};
constexpr digit_pair_table make_digit_pairs() {
    digit_pair_table t{};
    for (std::int32_t v = 0; v < 100; ++v) t.of[v] = {v % 10, v / 10};
    return t;
}
constexpr digit_pair_table digit_pairs = make_digit_pairs();

// dst[0..3] := the four decimal digits of v < 10000, the least significant first.
void put_four_digits(std::int32_t* dst, std::uint32_t v) {
    std::uint32_t high = v / 100;
    std::memcpy(dst, &digit_pairs.of[v - high * 100], sizeof(digit_pair));
    std::memcpy(dst + 2, &digit_pairs.of[high], sizeof(digit_pair));
}

// dst[i..i+3] := src[i..i+3] * k + carry as four digits, carry := the rest,
// for each group of four elements from i up to last while the group's
// elements are 0 to 15; returns the first i not done. In word arithmetic,
// which must hold 16667 * k: a group is at most 15 * 1111 = 16665, and the
// carry stays below 1.6667 * k, so t stays below 16667 * k.
template <typename word>
std::int32_t mul_groups(std::int32_t* dst, const std::int32_t* src, std::int32_t i, std::int32_t last, word k,
                        word* carry) {
    word c = *carry;
    for (; i + 3 <= last; i += 4) {
        std::uint32_t d0 = static_cast<std::uint32_t>(src[i]);
        std::uint32_t d1 = static_cast<std::uint32_t>(src[i + 1]);
        std::uint32_t d2 = static_cast<std::uint32_t>(src[i + 2]);
        std::uint32_t d3 = static_cast<std::uint32_t>(src[i + 3]);
        if ((d0 | d1 | d2 | d3) > 15) break;
        word t = (d0 + d1 * 10 + d2 * 100 + d3 * 1000) * k + c;
        c = t / 10000;
        put_four_digits(dst + i, static_cast<std::uint32_t>(t - c * 10000));
    }
    *carry = c;
    return i;
}

}  // namespace

// Four elements at a time while they are small and k is not negative (their
// sum times k, plus the carry, splits into the same digits and carry as four
// single steps); element by element for the rest, and for the top element
// when it exceeds 15.
bool mul_small(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* src, std::int64_t k) {
    std::int32_t n = src[0];
    if (n > dst_cap) return false;
    std::int64_t carry = 0;
    std::int32_t i = 1;
    // 2^17 is the largest power of two for which 16667 * k fits 32 bits.
    if (k >= 0 && k < (1 << 17)) {
        std::uint32_t c = 0;
        i = mul_groups<std::uint32_t>(dst, src, 1, n, static_cast<std::uint32_t>(k), &c);
        carry = c;
    } else if (k >= 0 && k <= element_max + 1) {
        std::uint64_t c = 0;
        i = mul_groups<std::uint64_t>(dst, src, 1, n, static_cast<std::uint64_t>(k), &c);
        carry = static_cast<std::int64_t>(c);
    }
    for (; i <= n; ++i) {
        std::int64_t t = src[i] * k + carry;
        dst[i] = static_cast<std::int32_t>(t % 10);
        carry = t / 10;
    }
    dst[0] = n;
    // A carry too large for one element gives up its low digits until the
    // rest fits; the text written stays the same decimal value.
    while (carry > element_max) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry % 10);
        carry /= 10;
    }
    if (carry > 0) {
        if (dst[0] == dst_cap) return false;
        dst[++dst[0]] = static_cast<std::int32_t>(carry);
    }
    return true;
}

namespace {

constexpr std::int32_t limb_digits = 8;
constexpr std::uint32_t limb_base = 100000000;
constexpr std::int32_t max_limbs = (mul_long_max + limb_digits - 1) / limb_digits;

// The limb of the eight elements p[0..7], p[0] the least significant; worst
// := the largest element seen so far, taken as unsigned.
std::uint64_t limb_of(const std::int32_t* p, std::int32_t count, std::uint32_t* worst) {
    std::uint32_t v = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        std::uint32_t e = static_cast<std::uint32_t>(p[i]);
        *worst = e > *worst ? e : *worst;
        v = v * 10 + e;
    }
    return v;
}

// limbs[j * step + offset] := the limb of x's digits 8j + 1 to 8j + 8 for
// each limb j, the least significant first (step -1 lays them out from the
// top down); false when an element is no digit.
bool to_limbs(std::uint64_t* limbs, std::int32_t offset, std::int32_t step, const std::int32_t* x) {
    std::int32_t n = x[0];
    std::uint32_t worst = 0;
    std::int32_t j = 0;
#if defined(__SSE2__)
    // Eight digits a limb: narrowed to 16 bits (with saturation, which keeps
    // an element outside 0 to 9 outside), then summed with their weights.
    const __m128i weights = _mm_setr_epi16(1, 10, 100, 1000, 1, 10, 100, 1000);
    __m128i high = _mm_setzero_si128();
    __m128i low = _mm_setzero_si128();
    for (; (j + 1) * limb_digits <= n; ++j) {
        const __m128i* p = reinterpret_cast<const __m128i*>(x + 1 + static_cast<std::ptrdiff_t>(j) * limb_digits);
        __m128i d = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        high = _mm_max_epi16(high, d);
        low = _mm_min_epi16(low, d);
        __m128i pairs = _mm_madd_epi16(d, weights);
        __m128i fours = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1));
        std::uint32_t v = static_cast<std::uint32_t>(_mm_cvtsi128_si32(fours)) +
                          10000u * static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(fours, 2)));
        limbs[j * step + offset] = v;
    }
    __m128i bad = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(9)), _mm_cmplt_epi16(low, _mm_setzero_si128()));
    if (_mm_movemask_epi8(bad) != 0) return false;
#endif
    for (; j * limb_digits < n; ++j) {
        std::int32_t count = n - j * limb_digits < limb_digits ? n - j * limb_digits : limb_digits;
        limbs[j * step + offset] = limb_of(x + 1 + static_cast<std::ptrdiff_t>(j) * limb_digits, count, &worst);
    }
    return worst <= 9;
}

// The sum of a[i] * b[i] for i < n, every value below 2^32.
std::uint64_t dot(const std::uint64_t* a, const std::uint64_t* b, std::int32_t n) {
    std::uint64_t sum = 0;
    std::int32_t i = 0;
#if defined(__SSE2__)
    __m128i s0 = _mm_setzero_si128();
    __m128i s1 = _mm_setzero_si128();
    for (; n - i >= 4; i += 4) {
        const __m128i* pa = reinterpret_cast<const __m128i*>(a + i);
        const __m128i* pb = reinterpret_cast<const __m128i*>(b + i);
        s0 = _mm_add_epi64(s0, _mm_mul_epu32(_mm_loadu_si128(pa), _mm_loadu_si128(pb)));
        s1 = _mm_add_epi64(s1, _mm_mul_epu32(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1)));
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(s0, s1));
    sum = lanes[0] + lanes[1];
#endif
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

// cols[c] := the sum of a[i] * b[c - i] over the i where both limbs exist,
// for c < na + nb - 1; b_down holds b's limbs from the top down.
void column_sums(std::uint64_t* cols, const std::uint64_t* a, std::int32_t na, const std::uint64_t* b_down,
                 std::int32_t nb) {
    for (std::int32_t c = 0; c + 1 < na + nb; ++c) {
        std::int32_t first = c - nb + 1 > 0 ? c - nb + 1 : 0;
        std::int32_t last = c < na - 1 ? c : na - 1;
        // b[c - i] stands at b_down[nb - 1 - c + i].
        cols[c] = dot(a + first, b_down + (nb - 1 - c + first), last - first + 1);
    }
}

// cols[0..n) := the limbs of the number they stand for, each below limb_base.
void carry_limbs(std::uint64_t* cols, std::int32_t n) {
    std::uint64_t carry = 0;
    for (std::int32_t c = 0; c < n; ++c) {
        std::uint64_t t = cols[c] + carry;
        carry = t / limb_base;
        cols[c] = t - carry * limb_base;
    }
}

// Digit i (from 0, the least significant first) of the number in limbs.
std::int32_t limb_digit(const std::uint64_t* limbs, std::int32_t i) {
    std::uint64_t v = limbs[i / limb_digits];
    for (std::int32_t k = i % limb_digits; k > 0; --k) v /= 10;
    return static_cast<std::int32_t>(v % 10);
}

}  // namespace

// Factors in limbs of eight digits, their products summed in 64-bit columns
// (a column sums at most max_limbs products below 10^16, and 2^64 would
// hold 1844 of them), then carried and split back into digits.
bool mul_long(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, const std::int32_t* b) {
    std::int32_t na = a[0];
    std::int32_t nb = b[0];
    if (nb == 0) {
        dst[0] = 0;
        return true;
    }
    if (na > mul_long_max || nb > mul_long_max) return false;
    std::int32_t la = (na + limb_digits - 1) / limb_digits;
    std::int32_t lb = (nb + limb_digits - 1) / limb_digits;
    // Zeroed, like the columns, so that no path can read a limb that was
    // never set.
    std::uint64_t limbs_a[max_limbs] = {};
    std::uint64_t limbs_b_down[max_limbs] = {};
    if (!to_limbs(limbs_a, 0, 1, a) || !to_limbs(limbs_b_down, lb - 1, -1, b)) return false;
    std::uint64_t cols[2 * max_limbs] = {};
    column_sums(cols, limbs_a, la, limbs_b_down, lb);
    cols[la + lb - 1] = 0;
    carry_limbs(cols, la + lb);
    // The rows give na + nb - 1 elements, and one more when the product
    // has na + nb digits.
    std::int32_t n = na + nb - 1;
    if (limb_digit(cols, n) != 0) ++n;
    if (n > dst_cap) return false;
    std::int32_t i = 0;
    for (; i + limb_digits <= n; i += limb_digits) {
        std::uint32_t v = static_cast<std::uint32_t>(cols[i / limb_digits]);
        std::uint32_t high = v / 10000;
        put_four_digits(dst + i + 1, v - high * 10000);
        put_four_digits(dst + i + 5, high);
    }
    for (; i < n; ++i) dst[i + 1] = limb_digit(cols, i);
    dst[0] = n;
    return true;
}

void copy(std::int32_t* dst, const std::int32_t* src) {
    if (src[0] >= 0)
        std::memmove(dst, src, sizeof(std::int32_t) * static_cast<std::size_t>(src[0] + 1));
}

bool add(std::int32_t* dst, std::int32_t dst_cap, const std::int32_t* a, std::int32_t a_cap,
         const std::int32_t* b, std::int32_t b_cap) {
    std::int32_t n = a[0] > b[0] ? a[0] : b[0];
    if (n > dst_cap) return false;
    std::int32_t carry = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::int32_t t = (i <= a_cap ? a[i] : 0) + (i <= b_cap ? b[i] : 0) + carry;
        dst[i] = t % 10;
        carry = t / 10;
    }
    dst[0] = n;
    if (carry > 0) {
        if (n == dst_cap) return false;
        dst[0] = n + 1;
        dst[n + 1] = carry;
    }
    return true;
}

bool is_zero(const std::int32_t* x) {
    for (std::int32_t i = 1; i <= x[0]; ++i)
        if (x[i] != 0) return false;
    return true;
}

}  // namespace long_ops
