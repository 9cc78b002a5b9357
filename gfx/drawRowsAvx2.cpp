// The AVX2 row forms, eight pixels a step, chosen at run time when the processor has AVX2. Each
// gives exactly the bits of the scalar form: channels are widened to 16 bits, where every product
// of the formulas fits (d·(256 - w) + B·w <= 255·256), and the row's tail goes to the scalar form.
// Vector forms: mode 0 (opaque at partial opacity, alpha at both, masked), modes 1 and 5 (opaque
// and alpha at both), and the opaque full-opacity routines of modes 2, 3, 6, 7, 13 and 17.
#include <immintrin.h>

#include "gfx/drawRowsLocal.h"

#define ZT_AVX2 __attribute__((target("avx2")))

namespace gfx {
namespace {

ZT_AVX2 inline __m256i load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ZT_AVX2 inline void store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The alpha lane of each pixel copied to its four 16-bit lanes.
ZT_AVX2 inline __m256i spreadAlpha(__m256i px) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, 0xFF), 0xFF); }

// (d·(256 - w) + b·w) >> 8 on 16-bit lanes with w 0..256, which equals d + ((w·(b - d)) >> 8).
ZT_AVX2 inline __m256i mix16(__m256i d, __m256i b, __m256i w) {
    __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, keep), _mm256_mullo_epi16(b, w)), 8);
}

// floor(x / 255) for 16-bit lanes x in 0..65025.
ZT_AVX2 inline __m256i div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// B(s, d) on 16-bit lanes for the modes with vector forms.
template <int MODE> ZT_AVX2 inline __m256i blend16(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    if constexpr (MODE == BLEND_NORMAL) return s;
    if constexpr (MODE == BLEND_ADD) return _mm256_min_epi16(_mm256_add_epi16(s, d), top);
    if constexpr (MODE == BLEND_SUBTRACT) return _mm256_max_epi16(_mm256_sub_epi16(s, d), zero);
    if constexpr (MODE == BLEND_MULTIPLY) return div255(_mm256_mullo_epi16(s, d));
    if constexpr (MODE == BLEND_SCREEN) return _mm256_sub_epi16(_mm256_add_epi16(s, d), div255(_mm256_mullo_epi16(s, d)));
    if constexpr (MODE == BLEND_LIGHTEN) return _mm256_max_epi16(s, d);
    if constexpr (MODE == BLEND_DARKEN) return _mm256_min_epi16(s, d);
    if constexpr (MODE == BLEND_LINEAR_BURN) return _mm256_max_epi16(_mm256_sub_epi16(_mm256_add_epi16(s, d), top), zero);
    if constexpr (MODE == BLEND_LINEAR_LIGHT) {
        __m256i x = _mm256_sub_epi16(_mm256_add_epi16(d, _mm256_add_epi16(s, s)), _mm256_set1_epi16(256));
        return _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
    }
    return d;
}

// Mode 0 with alpha, the busiest routine: t = A_s (or (o·A_s) >> 8) and
// d <- ((d·(256 - t)) >> 8) + ((s·(t + 1)) >> 8). A channel unpacked above a zero byte is x·256, so
// the high half of its product with a 16-bit factor is exactly (x·factor) >> 8.
template <bool FULL> ZT_AVX2 void normalAlphaRow(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count,
                                                 const RowParams& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i one = _mm256_set1_epi16(1), full = _mm256_set1_epi16(256);
    const __m256i o8 = _mm256_set1_epi16(static_cast<int16_t>(p.opacity << 8));
    // the alpha bytes of pixels 0, 1 (low half) and 2, 3 (high half) of each 128-bit lane, widened
    const __m256i alphaLow = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                              3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphaHigh = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                               11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = load8(src + i);
        // Runs of transparent or (at full opacity) opaque pixels, as around and inside drawn sprites:
        // t = 0 leaves d as it is (not even read) and t = 255 gives s exactly (d < 256, s·256 >> 8 = s).
        if (_mm256_testz_si256(s, alphaBytes)) continue;
        const __m256i d = load8(dst + i);
        if constexpr (FULL) {
            if (_mm256_testc_si256(s, alphaBytes)) {
                store8(dst + i, _mm256_blendv_epi8(s, d, alphaBytes));
                continue;
            }
        }
        __m256i tLow = _mm256_shuffle_epi8(s, alphaLow), tHigh = _mm256_shuffle_epi8(s, alphaHigh);
        if constexpr (!FULL) {
            tLow = _mm256_mulhi_epu16(tLow, o8);
            tHigh = _mm256_mulhi_epu16(tHigh, o8);
        }
        const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), _mm256_sub_epi16(full, tLow)),
                                             _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), _mm256_add_epi16(tLow, one)));
        const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), _mm256_sub_epi16(full, tHigh)),
                                              _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), _mm256_add_epi16(tHigh, one)));
        store8(dst + i, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), d, alphaBytes));
    }
    if (i < count) scalarRowRoutine(ROW_ALPHA, BLEND_NORMAL, FULL)(dst + i, src + i, mask ? mask + i : nullptr, count - i, p);
}

// Mode 0 masked: w = W[m] gathered per pixel, entries of 1 or less made 0 (which leaves d exactly
// as it is), then d + ((w·(s - d)) >> 8) on B, G, R. Weights come from maskWeights (at most 256).
ZT_AVX2 void normalMaskedRow(uint32_t* dst, const uint32_t* src, const uint32_t* mask, int count, const RowParams& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i lowByte = _mm256_set1_epi32(0xFF), one32 = _mm256_set1_epi32(1);
    // the weights of pixels 0, 1 (low half) and 2, 3 (high half) of each 128-bit lane, per channel
    const __m256i weightLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,
                                               0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i weightHigh = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,
                                                8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const int* weights = reinterpret_cast<const int*>(p.weights);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = load8(src + i), d = load8(dst + i);
        __m256i w = _mm256_i32gather_epi32(weights, _mm256_and_si256(load8(mask + i), lowByte), 4);
        w = _mm256_and_si256(w, _mm256_cmpgt_epi32(w, one32));
        const __m256i low = mix16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), _mm256_shuffle_epi8(w, weightLow));
        const __m256i high = mix16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), _mm256_shuffle_epi8(w, weightHigh));
        store8(dst + i, _mm256_blendv_epi8(_mm256_packus_epi16(low, high), d, alphaBytes));
    }
    if (i < count) scalarRowRoutine(ROW_MASKED, BLEND_NORMAL, true)(dst + i, src + i, mask + i, count - i, p);
}

// The other kinds; K is ROW_OPAQUE or ROW_ALPHA, FULL the opacity version.
template <int MODE, int K, bool FULL> ZT_AVX2 void vectorRow(uint32_t* dst, const uint32_t* src, const uint32_t* mask,
                                                             int count, const RowParams& p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i one = _mm256_set1_epi16(1), o = _mm256_set1_epi16(static_cast<int16_t>(p.opacity));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = load8(src + i), d = load8(dst + i);
        __m256i halves[2];
        for (int h = 0; h < 2; h++) {
            const __m256i s16 = h == 0 ? _mm256_unpacklo_epi8(s, zero) : _mm256_unpackhi_epi8(s, zero);
            const __m256i d16 = h == 0 ? _mm256_unpacklo_epi8(d, zero) : _mm256_unpackhi_epi8(d, zero);
            if constexpr (K == ROW_OPAQUE) {
                const __m256i b = blend16<MODE>(s16, d16);
                halves[h] = FULL ? b : mix16(d16, b, o);
            } else {
                __m256i w = _mm256_add_epi16(spreadAlpha(s16), one);
                if constexpr (!FULL) w = _mm256_srli_epi16(_mm256_mullo_epi16(w, o), 8);
                halves[h] = mix16(d16, blend16<MODE>(s16, d16), w);
            }
        }
        __m256i r = _mm256_packus_epi16(halves[0], halves[1]);
        if constexpr (K == ROW_ALPHA) r = _mm256_blendv_epi8(r, d, alphaBytes);
        store8(dst + i, r);
    }
    if (i < count) scalarRowRoutine(static_cast<RowKind>(K), MODE, FULL)(dst + i, src + i, mask ? mask + i : nullptr, count - i, p);
}

}  // namespace

RowRoutine avx2RowRoutine(RowKind kind, int mode, bool full) {
    if (kind == ROW_OPAQUE && full) {
        switch (mode) {
        case BLEND_ADD: return vectorRow<BLEND_ADD, ROW_OPAQUE, true>;
        case BLEND_SUBTRACT: return vectorRow<BLEND_SUBTRACT, ROW_OPAQUE, true>;
        case BLEND_MULTIPLY: return vectorRow<BLEND_MULTIPLY, ROW_OPAQUE, true>;
        case BLEND_SCREEN: return vectorRow<BLEND_SCREEN, ROW_OPAQUE, true>;
        case BLEND_LIGHTEN: return vectorRow<BLEND_LIGHTEN, ROW_OPAQUE, true>;
        case BLEND_DARKEN: return vectorRow<BLEND_DARKEN, ROW_OPAQUE, true>;
        case BLEND_LINEAR_BURN: return vectorRow<BLEND_LINEAR_BURN, ROW_OPAQUE, true>;
        case BLEND_LINEAR_LIGHT: return vectorRow<BLEND_LINEAR_LIGHT, ROW_OPAQUE, true>;
        default: return nullptr;            // mode 0 is a plain copy in every form
        }
    }
    if (kind == ROW_OPAQUE) {
        switch (mode) {
        case BLEND_NORMAL: return vectorRow<BLEND_NORMAL, ROW_OPAQUE, false>;
        case BLEND_ADD: return vectorRow<BLEND_ADD, ROW_OPAQUE, false>;
        case BLEND_SCREEN: return vectorRow<BLEND_SCREEN, ROW_OPAQUE, false>;
        default: return nullptr;
        }
    }
    if (kind == ROW_ALPHA) {
        switch (mode) {
        case BLEND_NORMAL: return full ? normalAlphaRow<true> : normalAlphaRow<false>;
        case BLEND_ADD: return full ? vectorRow<BLEND_ADD, ROW_ALPHA, true> : vectorRow<BLEND_ADD, ROW_ALPHA, false>;
        case BLEND_SCREEN: return full ? vectorRow<BLEND_SCREEN, ROW_ALPHA, true> : vectorRow<BLEND_SCREEN, ROW_ALPHA, false>;
        default: return nullptr;
        }
    }
    if (kind == ROW_MASKED && mode == BLEND_NORMAL) return normalMaskedRow;
    return nullptr;
}

}  // namespace gfx
