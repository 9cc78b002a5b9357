// The blurs and shadows: a weighted kernel (codes 2 and 6) and a moving box average (3, 4, 5, 7),
// each a pass along rows and/or columns whose window is clipped to the rectangle and whose sum is
// divided (truncating) by the weight that fell inside it.
#include <vector>

#include "gfx/filtersLocal.h"

namespace gfx {

namespace {

constexpr unsigned COLOUR_CHANNELS = 0x7;   // B, G, R
constexpr unsigned ALL_CHANNELS = 0xF;      // B, G, R, A
constexpr unsigned ALPHA_CHANNEL = 0x8;

enum class Kernel { WEIGHTED, BOX };

// One pass over every row (alongRows) or every column of job.out, for the channels in `mask`.
void blurPass(FilterJob& job, bool alongRows, Kernel kernel, int32_t radius, unsigned mask) {
    const int64_t lineCount = alongRows ? job.height : job.width;
    const int64_t length = alongRows ? job.width : job.height;
    const int64_t step = alongRows ? 1 : job.width;       // between pixels of a line
    const int64_t lineStep = alongRows ? job.width : 1;   // between lines
    // taps further out than this weigh nothing or lie outside the rectangle
    int64_t reach = std::min<int64_t>(radius, length - 1);
    std::vector<int32_t> weight;
    if (kernel == Kernel::WEIGHTED) {
        int64_t plateau = (2 * int64_t(radius)) / 8 + 1;
        reach = std::min<int64_t>(reach, plateau + 9);
        weight.resize(size_t(reach) + 1);
        for (int64_t o = 0; o <= reach; o++) weight[size_t(o)] = weightedKernel(radius, o);
    }
    std::vector<uint32_t> line(static_cast<size_t>(length));
    std::vector<int64_t> prefix(size_t(length) + 1);
    std::vector<uint32_t> result(static_cast<size_t>(length));
    for (int64_t l = 0; l < lineCount; l++) {
        uint32_t* first = job.out + l * lineStep;
        for (int64_t k = 0; k < length; k++) line[size_t(k)] = first[k * step];
        for (int64_t k = 0; k < length; k++) result[size_t(k)] = line[size_t(k)];
        for (int channel = 0; channel < 4; channel++) {
            if (!(mask & (1u << channel))) continue;
            uint32_t keep = ~(0xFFu << (channel * 8));
            if (kernel == Kernel::BOX) {
                prefix[0] = 0;
                for (int64_t k = 0; k < length; k++)
                    prefix[size_t(k) + 1] = prefix[size_t(k)] + channelOf(line[size_t(k)], channel);
            }
            for (int64_t k = 0; k < length; k++) {
                int64_t lo = std::max<int64_t>(0, k - reach), hi = std::min<int64_t>(length - 1, k + reach);
                int64_t value;
                if (kernel == Kernel::BOX) {
                    value = (prefix[size_t(hi) + 1] - prefix[size_t(lo)]) / (hi - lo + 1);
                } else {
                    int64_t sum = 0, weights = 0;
                    for (int64_t t = lo; t <= hi; t++) {
                        int32_t w = weight[size_t(t > k ? t - k : k - t)];
                        sum += int64_t(w) * channelOf(line[size_t(t)], channel);
                        weights += w;
                    }
                    value = sum / weights;  // the centre always weighs 512
                }
                result[size_t(k)] = (result[size_t(k)] & keep) | uint32_t(value) << (channel * 8);
            }
        }
        for (int64_t k = 0; k < length; k++) first[k * step] = result[size_t(k)];
    }
}

int32_t radiusOf(const FilterJob& job) { return std::max<int32_t>(1, job.args->value); }

// The channels a blur touches: alpha too when the image carries alpha.
unsigned blurChannels(const FilterJob& job) { return job.hasAlpha ? ALL_CHANNELS : COLOUR_CHANNELS; }

// The shadows: black colour under the source's alpha.
void blackenColours(FilterJob& job) {
    for (uint64_t i = 0, n = uint64_t(job.width) * uint64_t(job.height); i < n; i++) job.out[i] &= 0xFF000000u;
}

}  // namespace

// 2: weighted blur along rows then columns.
int filterWeightedBlur(FilterJob& job) {
    copyRectToOut(job);
    blurPass(job, true, Kernel::WEIGHTED, radiusOf(job), blurChannels(job));
    blurPass(job, false, Kernel::WEIGHTED, radiusOf(job), blurChannels(job));
    return 0;
}

// 3: moving average along rows.
int filterBoxBlurH(FilterJob& job) {
    copyRectToOut(job);
    blurPass(job, true, Kernel::BOX, radiusOf(job), blurChannels(job));
    return 0;
}

// 4: moving average along columns.
int filterBoxBlurV(FilterJob& job) {
    copyRectToOut(job);
    blurPass(job, false, Kernel::BOX, radiusOf(job), blurChannels(job));
    return 0;
}

// 5: moving average along rows then columns.
int filterBoxBlur(FilterJob& job) {
    copyRectToOut(job);
    blurPass(job, true, Kernel::BOX, radiusOf(job), blurChannels(job));
    blurPass(job, false, Kernel::BOX, radiusOf(job), blurChannels(job));
    return 0;
}

// 6: B = G = R = 0, A = weighted blur of A; the result carries alpha.
int filterSoftShadow(FilterJob& job) {
    copyRectToOut(job);
    blackenColours(job);
    blurPass(job, true, Kernel::WEIGHTED, radiusOf(job), ALPHA_CHANNEL);
    blurPass(job, false, Kernel::WEIGHTED, radiusOf(job), ALPHA_CHANNEL);
    job.hasAlpha = 1;
    return 0;
}

// 7: B = G = R = 0, A = box blur of A; the result carries alpha.
int filterBoxShadow(FilterJob& job) {
    copyRectToOut(job);
    blackenColours(job);
    blurPass(job, true, Kernel::BOX, radiusOf(job), ALPHA_CHANNEL);
    blurPass(job, false, Kernel::BOX, radiusOf(job), ALPHA_CHANNEL);
    job.hasAlpha = 1;
    return 0;
}

}  // namespace gfx
