#pragma once

#include <cstdint>
#include <vector>

namespace VeloraNova
{

// Parameter block of one spectral band: 32 control bands (20 Hz .. 20 kHz, logarithmic) per table.
struct CloudParams
{
    static constexpr int kBands = 32;
    float fastDecay[kBands] {};  // per-frame decay of the fast envelope
    float slowDecay[kBands] {};  // per-frame decay of the slow envelope
    float fastGain[kBands] {};   // gain of new energy into the fast envelope
    float slowGain[kBands] {};   // gain of new energy into the slow envelope
    float release[kBands] {};    // share of the accumulated energy released per frame
    float outGain[kBands] {};    // output energy gain
    float octave[kBands] {};     // share of the envelope moved up per frame
    float inputGain = 1.0f;      // scale of the measured bin power
    float crossFeed = 0.3f;      // share of the other channel's power
    float scatter = 0.0f;        // bin scattering width per bin index
    float thirdShare = 0.25f;    // share of moved energy that goes to the third harmonic
    float onset = 0.0f;          // above 0: onset emphasis instead of accumulation
};

enum CloudStage : int32_t
{
    CloudIdle = 0,
    CloudWindow = 1,
    CloudForward = 2,
    CloudSpectral = 3,
    CloudInverse = 4,
    CloudOverlapAdd = 5
};

// A stereo spectral cloud: Hann-windowed frames of N = 2^order with a hop of N/4, bin powers turned into slowly
// decaying energy envelopes, resynthesised with random phases and overlap-added. The work of a frame is cut into small
// jobs that run a fixed amount per sample, so the per-sample cost is constant and nothing ever runs a whole transform
// in one sample (the render thread never stalls).
class CloudBand
{
public:
    CloudParams pendingParams;  // written by the set-up at any time; latched once per frame

    std::vector<float> fftRe, fftIm;      // the frame being transformed: left in the real part, right in the imaginary
    std::vector<float> inRingL, inRingR;  // input history (N)
    std::vector<float> olaL, olaR;        // overlap-add output rings (2N)
    std::vector<float> twiddleCos, twiddleSin;  // cos/sin of 2 pi t / maximum N, t < maximum N / 2
    // The twiddles of butterfly level l (2^l butterflies per group) side by side at [2^l, 2^(l+1)): entry j holds
    // twiddleCos/twiddleSin[j << (maxOrder - 1 - l)], so every level reads its factors in order (maximum N).
    std::vector<float> levelCos, levelSin;
    std::vector<float> hannWindow;  // the Hann window of the active order (N), shared by analysis and overlap-add
    std::vector<float> accL, accR, fastL, fastR, slowL, slowR;  // per bin (N/2 + 2)
    std::vector<float> binBand;  // fractional control band of each bin (N/2 + 2)
    // The active parameters interpolated at every bin, in groups of four bins from bin 1: term t of bin 1 + 4 g + j at
    // [kBinTerms x 4 x g + 4 t + j]. Rebuilt piecewise by the spectral stage of the first frame after the parameters
    // or the bin map change, read as they are by every later frame.
    std::vector<float> binParams;
    bool binParamsCurrent = false;
    static constexpr int kBinTerms = 7;  // fastDecay, slowDecay, fastGain, slowGain, release, outGain, octave

    uint8_t bitReverse8[256] {};
    float phaseCos[1024] {};
    float phaseSin[1024] {};

    int32_t maxOrder = 0, order = 0, fftSize = 0, halfSize = 0, hopSize = 0, sizeMask = 0, olaMask = 0;
    int32_t twiddleShift = 0, jobsPerSample = 0;
    float hopSeconds = 0.0f;
    float configuredRate = 0.0f;  // the sample rate the window and the bin map were built for

    bool isClean = true;

    int32_t inPos = 0, outPos = 0, hopCounter = 0, frameStart = 0, olaPos = 0;
    int32_t stage = CloudIdle, progress = 0, level = 0;

    CloudParams activeParams;

    uint32_t seed = 0x2545f491u;
    uint32_t rngState = 0x2545f491u;
    int32_t clearIndex = 0, clearOffset = 0;

    // Frames that were still running when the next hop arrived and had to be finished at once (a diagnostic; with the
    // per-sample job budget this stays 0).
    int32_t forcedFinishes = 0;

    CloudBand();

    // Allocates for the maximum order (clamped to 9..18) and builds the tables; prepared for this maximum order
    // already, it only clears the band (what is clean stays untouched) and keeps its tables. `larger`, a band prepared
    // for at least this maximum order, lends its twiddles (the same values, without computing them again). Prepare step
    // only.
    void prepare(int maxOrder, uint32_t seed, const CloudBand* larger = nullptr);
    // Chooses the active order (clamped to 8..maxOrder) and maps bins to control bands (unless the band is configured
    // for this order and rate already); clears the band.
    void configure(int order, float sampleRate);
    // Advances the running frame by at most budget work units.
    void runJob(int budget);
    // Zeroes the band at once.
    void clear();
    // Zeroes the band piecewise; lowers budget by the samples zeroed; true when the band is clean.
    bool clearSlice(int& budget);

    // Control band centre k (0..31): 20 * 1000^(k / 31) Hz.
    static float controlHz(int k);

    // One stereo sample through the band; outputs the overlap-added pair. A band that was never prepared outputs 0.
    void processSample(float inL, float inR, float& outL, float& outR);

    // Bit reversal of k over `order` bits.
    int32_t bitReverse(int32_t k) const
    {
        const uint32_t u = (uint32_t) k;
        const uint32_t r = ((uint32_t) bitReverse8[u & 255u] << 16) | ((uint32_t) bitReverse8[(u >> 8) & 255u] << 8)
                           | (uint32_t) bitReverse8[(u >> 16) & 255u];
        return (int32_t) (r >> (24 - order));
    }

    // Whether the spectral stage runs its groups of bins with AVX2 (set in prepare where the CPU has it; the SSE2
    // path gives the same bits).
    bool wideLanes = false;

private:
    // The spectral stage for the bins [firstBin, endBin): each bin's power feeds its envelopes, whose magnitude is
    // sent back with a random phase.
    void spectralBins(int firstBin, int endBin);
    // One bin, and the groups of four bins side by side from bin k on (returning the first bin not done).
    void spectralBin(int k);
    template <bool Wide>
    int spectralGroups(int k, int endBin);
    int spectralGroupsFour(int k, int endBin);
    int spectralGroupsWide(int k, int endBin);
    // The bins bin k's output magnitudes are read from (bin k itself unless the band scatters).
    void scatterBins(int k, uint32_t h, uint32_t a2, int& iL, int& iR) const;
    // Bin k's accumulator and fast and slow envelopes take the energy e (T: its interpolated parameters).
    void binEnvelope(int k, float e, const float* T, float* acc, float* fast, float* slow);
    // Brings binParams of the groups [firstGroup, endGroup) up to the active parameters.
    void refreshBinParams(int firstGroup, int endGroup);
};

} // namespace VeloraNova
