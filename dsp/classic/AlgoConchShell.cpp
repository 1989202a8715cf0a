// "7. Conch Shell": a twelve-tap true-stereo room cluster, warm air absorption, two allpass diffusers per side, then
// the shared eight-line network.
//
// Lines from the shared pools:
//   allpassBankA[0], [1]   the raw input lines, left and right, written as plain delays; the twelve room taps read them
//   allpassBankB[0], [2]   the two diffusers, left
//   allpassBankB[1], [3]   the two diffusers, right
//   fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN): the late tail

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>

namespace
{
constexpr float kRoomGeomScale[5] = { 0.55f, 0.78f, 1.0f, 1.32f, 1.68f };
constexpr float kRoomAirDampHz[5] = { 8200.0f, 6800.0f, 5600.0f, 4800.0f, 3900.0f };
constexpr float kRoomTapsL[12] = { 179, 289, 467, 619, 797, 1009, 1291, 1597, 1931, 2311, 2749, 3251 };
constexpr float kRoomTapsR[12] = { 193, 311, 491, 653, 839, 1063, 1361, 1667, 2017, 2417, 2879, 3389 };
constexpr float kCrossFeed = 0.24f;

// The early low-passes once shared their states with the network's damping of lines 6 and 7. The early output then
// carried those lines' tail, and the two lines lost about a third of their level on every pass while the other six
// kept theirs, so the tail narrowed to a few ringing modes. With states of their own the network is even again; a
// loop gain trimmed by a fraction of a percent and a network damping opened a little keep each voicing's decay time
// and brightness as they were (by voicing; at the brightest voicing the damping is at the filters' top already).
constexpr float kLoopGainTrim[5] = { 0.995f, 0.99f, 0.9895f, 0.987f, 0.9835f };
constexpr float kNetworkAirTrim[5] = { 1.0f, 1.25f, 1.25f, 1.4f, 1.6f };

template <bool kWide>
VELORA_TANK_BODY void conchShellBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                     float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const bool classicLinesReady = e.classicLinesReady;
    VeloraReverbDSP::ConchShellState& conchShell = e.conchShell;
    const float modSinA = e.modSinA;
    const float modCosA = e.modCosA;
    const float modSinB = e.modSinB;
    VeloraAllpass* const allpassBankA = e.allpassBankA;
    VeloraAllpass* const allpassBankB = e.allpassBankB;

    const int v = blk.voicing;
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float a = modSinA, a2 = modCosA, b = modSinB;

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    const float geometry = kRoomGeomScale[v] * (0.7f + 0.3f * blk.decayScale) * blk.scaledMacro1;
    const float tapScale = geometry * r;
    float delay[24], x[24];
    for (int k = 0; k < 12; ++k)
    {
        delay[k] = kRoomTapsL[k] * tapScale;
        delay[12 + k] = kRoomTapsR[k] * tapScale;
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], delay, x);
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 12; ++k)
    {
        const float xL = x[k];
        const float xR = x[12 + k];
        const float g = VeloraTables::pow086[k];
        const float c = (k & 1) ? -kCrossFeed : kCrossFeed;
        sumL += g * (xL + c * xR);
        sumR += g * (xR + c * xL);
    }

    const float airHz = std::clamp(kRoomAirDampHz[v] * blk.scaledMacro3, 1200.0f, 18000.0f);
    // The early low-passes (the OnePole6dB rule) keep their states in conchShell; every switch resets them.
    float& earlyStateL = conchShell.earlyLowPass[0];
    float& earlyStateR = conchShell.earlyLowPass[1];
    const float earlyCoef = OnePole6dB::coefficientFor(1.15f * airHz, sr);
    earlyStateL = sanitize(earlyStateL + earlyCoef * (sanitize(0.26f * sumL) - earlyStateL));
    earlyStateR = sanitize(earlyStateR + earlyCoef * (sanitize(0.26f * sumR) - earlyStateR));
    earlyL = earlyStateL;
    earlyR = earlyStateR;

    const float h = std::clamp(0.382f * blk.scaledMacro2, 0.15f, 0.68f);
    float xL = sanitize(0.5f * inL + 0.85f * earlyL);
    xL = VeloraLineBank::allpass(allpassBankB[0], xL, (173.0f + 2.5f * a) * r, h, classicLinesReady);
    xL = VeloraLineBank::allpass(allpassBankB[2], sanitize(xL), (347.0f + 3.0f * b) * r, h, classicLinesReady);
    float xR = sanitize(0.5f * inR + 0.85f * earlyR);
    xR = VeloraLineBank::allpass(allpassBankB[1], xR, (229.0f + 2.5f * a2) * r, h, classicLinesReady);
    xR = VeloraLineBank::allpass(allpassBankB[3], sanitize(xR), (419.0f - 3.0f * b) * r, h, classicLinesReady);

    e.processVeloraFDN(xL, xR, lateL, lateR, geometry, kLoopGainTrim[v] * blk.feedbackGain, kNetworkAirTrim[v] * airHz,
                       2.4f * r * blk.scaledMacro2, a, a2);
}

} // namespace

void VeloraReverbDSP::processConchShell(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    VeloraTankCopies::run<conchShellBody<true>, conchShellBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR,
                                                                       lateL, lateR);
}
