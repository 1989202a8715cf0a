// The Nova engine's frame: lines, preparation, clearing, the per-sample frame around the algorithms, and the control
// plane that the reverb engine runs once per block (switch handling, budgeted clearing, set-up).

#include "dsp/nova/VeloraNova.h"
#include "dsp/nova/NovaCommon.h"
#include "dsp/reverb/AlgorithmCatalogue.h"
#include "dsp/blocks/VeloraDelayLine.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using common::clampv;

void Line::setSize(int minSamples)
{
    int n = 16;
    while (n < minSamples)
        n <<= 1;
    if (buffer.size() != (size_t) n)
        buffer.assign((size_t) n, 0.0f);  // a line of this length keeps its storage: the engine zeroes it if used
    mask = n - 1;
    guard = (float) (n - 6);
    writeIndex = 0;
}

void Line::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

Engine::Engine()
{
    // Everything else starts at its member initialiser (lines of 16 zeros, one-poles {0, 0.5}, state-variable slots
    // {0, 0, 0, 0, 0, 1}, the setup block at its defaults, no algorithm requested).
}

void Engine::prepare(double baseRate)
{
    const double R = std::max(4.0 * baseRate, 48000.0);
    for (int k = 0; k < kLineCount; ++k)
    {
        const double seconds = k < kLongLines ? 1.25 : (k < kLongLines + kShortLines ? 0.12 : 2.5);
        lines[(size_t) k].setSize((int) (seconds * R) + 8);
    }

    preparePulsars();

    rateClass = rateClassFor(baseRate);
    // The largest band first: the others take their twiddles from it.
    clouds[2].prepare(15 + rateClass, 0x7f4a7c15u);
    clouds[0].prepare(12 + rateClass, 0x2545f491u, &clouds[2]);
    clouds[1].prepare(14 + rateClass, 0x9e3779b9u, &clouds[2]);
    kilonovaShift = -1;

    clearAll();
}

int Engine::rateClassFor(double baseRate)
{
    const double R = std::max(4.0 * baseRate, 48000.0);
    return clampv((int) std::nearbyint(std::log2(R / 48000.0)), 0, 3);  // ties to even
}

void Engine::clearAll()
{
    // Lines that no algorithm wrote since they were last zeroed are zero already.
    for (auto& line : lines)
    {
        if (linesWritten)
            line.clear();
        line.writeIndex = 0;
    }
    linesWritten = false;
    for (auto& band : clouds)
        band.clear();
    resetFilterState();
    clearLine = -1;
    clearOffset = 0;
    fadeOutGain = fadeInGain = 1.0f;
    switchState = NovaRunning;
    requestedIndex = -1;
}

void Engine::resetFilterState()
{
    for (auto& p : onePoles)
        p.state = 0.0f;
    for (auto& s : svfSlots)
        s.s1 = s.s2 = 0.0f;
    std::fill(std::begin(scratch), std::end(scratch), 0.0f);

    std::fill(std::begin(pulsar.current), std::end(pulsar.current), 0.0f);
    std::fill(std::begin(pulsar.target), std::end(pulsar.target), 0.0f);
    std::fill(std::begin(pulsar.increment), std::end(pulsar.increment), 0.0f);
    std::fill(std::begin(treg.regulation), std::end(treg.regulation), 0.0f);
    std::fill(std::begin(treg.tailLevel), std::end(treg.tailLevel), 0.0f);
    std::fill(std::begin(treg.musicLevel), std::end(treg.musicLevel), 0.0f);
    for (float* state : { treg.hallS1, treg.hallS2, treg.tailS1, treg.tailS2, treg.musicS1, treg.musicS2 })
        std::fill(state, state + 16, 0.0f);

    mirror.age[0] = mirror.age[1] = 1e9f;
    mirror.counter = 0.0f;
    quantum = QuantumBlock {};

    tapKey.position = -1;

    // The first set-up after a switch, a reset or a clear takes its values at once.
    glide.atOnce = true;
    glide.count = 0;
    glide.span = 0;
    glide.remaining = 0;
    tapFadeRemaining = 0;
}

void Engine::processSample(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    if (switchState == NovaSilent)
    {
        earlyL = earlyR = lateL = lateR = 0.0f;
        return;
    }

    if (fadeInGain < 1.0f)
    {
        if (switchState == NovaFadingIn)
        {
            fadeInGain += fadeStep;
            if (fadeInGain >= 1.0f)
            {
                fadeInGain = 1.0f;
                switchState = NovaRunning;
            }
        }
        // A fade-out that began during a fade-in keeps the input at the gain reached.
        inL *= fadeInGain;
        inR *= fadeInGain;
    }

    if (glide.remaining > 0)
        advanceGlides();

    // The algorithm writes into locals; the four outputs are faded and sanitised together.
    float eL = 0.0f, eR = 0.0f, lL = 0.0f, lR = 0.0f;
    switch (setup.algoIndex)
    {
        case HatMonotileRoom:       procMonotile(inL, inR, eL, eR, lL, lR); break;
        case RainbowMetamaterial:   procRainbow(inL, inR, eL, eR, lL, lR); break;
        case AcousticBlackHole:     procBlackHole(inL, inR, eL, eR, lL, lR); break;
        case GlymphaticTide:        procGlymphatic(inL, inR, eL, eR, lL, lR); break;
        case TimeReflectionHall:    procTimeMirror(inL, inR, eL, eR, lL, lR); break;
        case MofCrystalSponge:      procCrystalSponge(inL, inR, eL, eR, lL, lR); break;
        case PulsarTimingArray:     procPulsar(inL, inR, eL, eR, lL, lR); break;
        case KilonovaAfterglow:     procKilonova(inL, inR, eL, eR, lL, lR); break;
        case TregToleranceHall:     procTreg(inL, inR, eL, eR, lL, lR); break;
        case JosephsonQuantumWells: procQuantum(inL, inR, eL, eR, lL, lR); break;
        default:                    procSeiche(inL, inR, eL, eR, lL, lR); break;
    }

    if (switchState == NovaFadingOut)
    {
        fadeOutGain -= fadeStep;
        if (fadeOutGain <= 0.0f)
        {
            switchState = NovaSilent;
            fadeOutGain = 0.0f;
            clearLine = 0;
        }
        eL *= fadeOutGain;
        eR *= fadeOutGain;
        lL *= fadeOutGain;
        lR *= fadeOutGain;
    }

#if VELORA_NOVA_SSE
    alignas(16) float clean[4];
    _mm_store_ps(clean, sanitizeLanes(_mm_setr_ps(eL, eR, lL, lR)));
    earlyL = clean[0];
    earlyR = clean[1];
    lateL = clean[2];
    lateR = clean[3];
#else
    earlyL = sanitize(eL);
    earlyR = sanitize(eR);
    lateL = sanitize(lL);
    lateR = sanitize(lR);
#endif
}

float Engine::novaDecaySeconds(int novaIndex, int position, float decayKnob)
{
    // The Nova rows of the decay table follow the classic rows (user-facing index 11 + Nova index).
    return realDecaySeconds(kNumClassicAlgorithms + clampv(novaIndex, 0, kNovaAlgoCount - 1), position, decayKnob);
}

int Engine::clearBudget(int numSamples, double rate)
{
    return computeClearBudget(numSamples, rate);   // the same rule as the reverb engine's
}

void Engine::forceSilent()
{
    if (requestedIndex >= 0 && switchState != NovaSilent)
    {
        switchState = NovaSilent;
        fadeOutGain = 0.0f;
        clearLine = 0;
        clearOffset = 0;
    }
}

void Engine::runControlPlane(const BlockRequest& rq)
{
    steerSwitch(rq);
    // Every algorithm but the spectral cloud writes lines while it plays (or fades).
    if (switchState != NovaSilent && setup.algoIndex != KilonovaAfterglow)
        linesWritten = true;
}

void Engine::steerSwitch(const BlockRequest& rq)
{
    if (rq.resetRequested)
        forceSilent();
    if (rq.hostFadeOutEnded)
        forceSilent();

    if (rq.novaIndex < 0 || rq.novaIndex >= kNovaAlgoCount)
    {
        // A classic algorithm plays: hold the engine silent so a return always starts from clean memory.
        forceSilent();
        return;
    }

    const int newIndex = rq.novaIndex;
    const int pos = clampv(rq.position, 0, 2);

    if (requestedIndex < 0)
    {
        // First selection since clearAll: the memory is clean already.
        requestedIndex = newIndex;
        requestedPosition = pos;
        fadeOutGain = 1.0f;
        if (rq.firstBlock)
        {
            switchState = NovaRunning;
            fadeInGain = 1.0f;
        }
        else
        {
            switchState = NovaFadingIn;
            fadeInGain = 0.0f;
        }
        runSetup(newIndex, rq);
    }
    else if (newIndex == requestedIndex && pos == requestedPosition)
    {
        if (switchState == NovaSilent)
            clearForSwitch(newIndex, pos, rq);
        else
            runSetup(requestedIndex, rq);
    }
    else if (newIndex == KilonovaAfterglow && requestedIndex == KilonovaAfterglow && switchState == NovaRunning)
    {
        // The cloud's position only changes its tables: it acts at once, without a fade or clearing.
        requestedPosition = pos;
        runSetup(KilonovaAfterglow, rq);
    }
    else
    {
        if (switchState == NovaRunning || switchState == NovaFadingIn)
        {
            switchState = NovaFadingOut;
            fadeOutGain = 1.0f;
            runSetup(requestedIndex, rq);  // the old algorithm keeps playing while it fades
        }
        else if (switchState == NovaFadingOut)
            runSetup(requestedIndex, rq);
        else
            clearForSwitch(newIndex, pos, rq);
    }
}

void Engine::clearForSwitch(int newIndex, int newPosition, const BlockRequest& rq)
{
    int budget = clearBudget(rq.numSamples, rq.sampleRate);

    if (clearLine < 0)
        clearLine = 0;
    if (requestedIndex == KilonovaAfterglow)
        clearLine = kLineCount;  // the cloud uses no Lines; they are clean already

    while (clearLine < kLineCount && budget > 0)
    {
        Line& line = lines[(size_t) clearLine];
        const int n = line.size();
        if (clearOffset == 0 && budget >= n)
        {
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
            line.writeIndex = 0;
            budget -= n;
            ++clearLine;
        }
        else
        {
            const int c = std::min(n - clearOffset, budget);
            std::fill(line.buffer.begin() + clearOffset, line.buffer.begin() + clearOffset + c, 0.0f);
            clearOffset += c;
            budget -= c;
            if (clearOffset >= n)
            {
                clearOffset = 0;
                line.writeIndex = 0;
                ++clearLine;
            }
        }
    }

    bool finished = false;
    if (clearLine >= kLineCount)
        finished = clouds[0].clearSlice(budget) && clouds[1].clearSlice(budget) && clouds[2].clearSlice(budget);

    if (finished)
    {
        requestedIndex = newIndex;
        requestedPosition = newPosition;
        clearLine = -1;
        clearOffset = 0;
        resetFilterState();
        switchState = NovaFadingIn;
        fadeOutGain = 1.0f;
        fadeInGain = 0.0f;
        runSetup(newIndex, rq);
    }
    else
    {
        runSetup(requestedIndex, rq);  // still silent; clearing resumes next block
    }
}

template <typename F>
void Engine::forEachGlideValue(F&& f)
{
    for (float& v : lengths)
        f(v);
    for (float& v : gains)
        f(v);
    for (float& v : params)
        f(v);
    for (auto& p : onePoles)
        f(p.coefficient);
    f(setup.decaySeconds);
    f(setup.decayNorm);
    f(setup.scaledMacro1);
    f(setup.scaledMacro2);
    f(setup.scaledMacro3);
    f(setup.macro1);
    f(setup.macro2);
    f(setup.macro3);
    // What only one algorithm reads per sample.
    switch (setup.algoIndex)
    {
        case RainbowMetamaterial:
            for (int b = 0; b < 6; ++b)
            {
                SvfSlot& slot = svfSlots[(size_t) b];
                f(slot.a1);
                f(slot.a2);
                f(slot.a3);
                f(slot.gain);
            }
            break;
        case TimeReflectionHall: f(mirror.length); break;
        case KilonovaAfterglow: f(kilonovaMix); break;
        case TregToleranceHall:
            for (float* bank : { treg.a1, treg.a2, treg.a3, treg.gain })
                for (int b = 0; b < 16; ++b)
                    f(bank[b]);
            break;
        default: break;
    }
}

void Engine::runSetup(int index, const BlockRequest& rq)
{
    // A missing or non-finite rate or tempo falls back to safe values instead of poisoning every coefficient.
    const float rate = (float) (rq.sampleRate >= 8000.0 && std::isfinite(rq.sampleRate) ? rq.sampleRate : 8000.0);

    // While the engine plays on, a knob move glides; a new algorithm, a new rate or silent memory start at once.
    const bool atOnce = glide.atOnce || switchState == NovaSilent || index != setup.algoIndex
                        || rate != setup.sampleRate;
    glide.atOnce = false;
    float from[kGlideValues];
    int values = 0;
    if (! atOnce)
        forEachGlideValue([&](float& v) { from[values++] = v; });
    const MonotileTapKey previousKey = tapKey;

    setup.algoIndex = index;
    setup.position = requestedPosition;
    setup.sampleRate = rate;
    setup.rateRatio = rate / 48000.0f;
    setup.decayNorm = clampv((rq.decayKnob - 0.1f) / 24.9f, 0.0f, 1.0f);
    if (! (setup.decayNorm == setup.decayNorm))
        setup.decayNorm = 0.0f;
    setup.decaySeconds = novaDecaySeconds(rq.novaIndex, rq.position, rq.decayKnob);
    const float m1 = clampv(rq.macro1, 0.0f, 1.0f);
    const float m2 = clampv(rq.macro2, 0.0f, 1.0f);
    const float m3 = clampv(rq.macro3, 0.0f, 1.0f);
    setup.macro1 = m1 == m1 ? m1 : 0.5f;
    setup.macro2 = m2 == m2 ? m2 : 0.5f;
    setup.macro3 = m3 == m3 ? m3 : 0.5f;
    setup.scaledMacro1 = 0.25f + 1.5f * setup.macro1;
    setup.scaledMacro2 = 0.25f + 1.5f * setup.macro2;
    setup.scaledMacro3 = 0.25f + 1.5f * setup.macro3;
    setup.bpm = rq.bpm > 0.0 && std::isfinite(rq.bpm) ? rq.bpm : 120.0;
    fadeStep = 1.0f / (0.015f * rate);
    setupAlgo();

    if (atOnce)
    {
        glide.count = 0;
        glide.span = 0;
        glide.remaining = 0;
        tapFadeRemaining = 0;
        return;
    }
    // A span of at least kMinGlideSeconds, so a value that moves by a whole table step still glides on small blocks,
    // and long enough that no delay (lengths and params) is read faster than kMaxDelaySlope: a delay swept faster
    // than that turns the tail into a chirp. A later block restarts the glide from wherever the values stand.
    float delayMove = 0.0f;
    for (int i = 0; i < 32; ++i)
        delayMove = std::max(delayMove, std::fabs((i < 16 ? lengths[i] : params[i - 16]) - from[i < 16 ? i : i + 16]));
    const int span = std::max({ rq.numSamples, (int) (kMinGlideSeconds * rate),
                                (int) std::min(delayMove / kMaxDelaySlope, 4.0f * rate) });
    startGlides(from, values, span, std::max(rq.numSamples, 1));
    if (tapKey != previousKey)
    {
        tapFadeRemaining = span;
        tapFadeStep = 1.0f / (float) span;
    }
}

void Engine::startGlides(const float* from, int values, int span, int block)
{
    GlideState& g = glide;
    // Where each value was heading (its last target, or where it rests), how fast (per sample) and the slope it has
    // now (per unit x of the new span).
    float heading[kGlideValues], speed[kGlideValues] {}, slope[kGlideValues] {};
    std::copy(from, from + values, heading);
    const float x0 = g.span > 0 ? 1.0f - (float) g.remaining / (float) g.span : 1.0f;
    const float spanRatio = g.span > 0 ? (float) span / (float) g.span : 0.0f;
    for (int i = 0; i < g.count; ++i)
    {
        const int v = g.value[i];
        heading[v] = g.target[i];
        speed[v] = g.speed[i];
        slope[v] = (g.c1[i] + x0 * (2.0f * g.c2[i] + 3.0f * x0 * g.c3[i])) * spanRatio;
    }

    // Nothing new (no target moved, no moving knob stopped): the glide under way goes on as planned.
    bool changed = false;
    int n = 0;
    forEachGlideValue([&](float& v) {
        const int i = n++;
        changed = changed || v != heading[i] || speed[i] != 0.0f;
    });
    if (! changed)
    {
        n = 0;
        forEachGlideValue([&](float& v) { v = from[n++]; });
        return;
    }

    const char* base = reinterpret_cast<const char*>(this);
    const float perBlock = 1.0f / (float) block;
    int count = 0;
    n = 0;
    forEachGlideValue([&](float& v) {
        const int i = n++;
        const float start = from[i];
        const float m0 = slope[i];
        const float move = v - start;
        if (move == 0.0f && m0 == 0.0f)
            return;
        // It ends at the knob's speed, but never faster than the move itself nor against it: a jump within one short
        // block ends like a steady move, not in a fling.
        const float endSpeed = (v - heading[i]) * perBlock;
        const float reach = move != 0.0f ? endSpeed * (float) span / move : 0.0f;
        const float m1 = move * (reach > 0.0f ? std::min(reach, 1.0f) : 0.0f);
        // Hermite cubic from (start, m0) to (v, m1).
        const float c2 = 3.0f * move - 2.0f * m0 - m1;
        const float c3 = m0 + m1 - 2.0f * move;
        if (! (std::isfinite(m0) && std::isfinite(c2) && std::isfinite(c3)))
            return;  // a non-finite end takes its value at once, so nothing non-finite is ever spread over samples
        g.offset[count] = (int32_t) (reinterpret_cast<const char*>(&v) - base);
        g.value[count] = i;
        g.start[count] = start;
        g.c1[count] = m0;
        g.c2[count] = c2;
        g.c3[count] = c3;
        g.target[count] = v;
        g.speed[count] = endSpeed;
        ++count;
        v = start;
    });
    g.count = count;
    g.span = span;
    g.remaining = count > 0 ? span : 0;
}

void Engine::advanceGlides()
{
    GlideState& g = glide;
    char* base = reinterpret_cast<char*>(this);
    const int left = --g.remaining;
    if (left == 0)
    {
        for (int i = 0; i < g.count; ++i)
            *reinterpret_cast<float*>(base + g.offset[i]) = g.target[i];  // exactly the set-up's values
        return;
    }
    const float x = 1.0f - (float) left / (float) g.span;
    int i = 0;
#if VELORA_NOVA_SSE
    const __m128 xv = _mm_set1_ps(x);
    for (; i + 4 <= g.count; i += 4)
    {
        __m128 v = _mm_add_ps(_mm_loadu_ps(g.c2 + i), _mm_mul_ps(xv, _mm_loadu_ps(g.c3 + i)));
        v = _mm_add_ps(_mm_loadu_ps(g.c1 + i), _mm_mul_ps(xv, v));
        v = _mm_add_ps(_mm_loadu_ps(g.start + i), _mm_mul_ps(xv, v));
        alignas(16) float now[4];
        _mm_store_ps(now, v);
        for (int j = 0; j < 4; ++j)
            *reinterpret_cast<float*>(base + g.offset[i + j]) = now[j];
    }
#endif
    for (; i < g.count; ++i)
        *reinterpret_cast<float*>(base + g.offset[i]) = g.start[i] + x * (g.c1[i] + x * (g.c2[i] + x * g.c3[i]));
}

void Engine::setupAlgo()
{
    switch (setup.algoIndex)
    {
        case HatMonotileRoom:       setupMonotile(); break;
        case RainbowMetamaterial:   setupRainbow(); break;
        case AcousticBlackHole:     setupBlackHole(); break;
        case GlymphaticTide:        setupGlymphatic(); break;
        case TimeReflectionHall:    setupTimeMirror(); break;
        case MofCrystalSponge:      setupCrystalSponge(); break;
        case PulsarTimingArray:     setupPulsar(); break;
        case KilonovaAfterglow:     setupKilonovaBands(); break;
        case TregToleranceHall:     setupTreg(); break;
        case JosephsonQuantumWells: setupQuantum(); break;
        default:                    setupSeiche(); break;
    }
}

} // namespace VeloraNova
