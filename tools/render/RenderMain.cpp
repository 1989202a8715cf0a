// velora_render: renders audio through a built VST3 or LV2 plug-in, offline, and reports the processing cost.
//
//   velora_render --plugin build/VeloraReverb_artefacts/Release/VST3/Velora\ Reverb.vst3 --program 0 --out hall.wav
//   velora_render --plugin http://calf.sourceforge.net/plugins/Reverb --noise pink --seconds 60 --out /dev/null
//
// Only the time spent inside the plug-in's processBlock is counted (thread CPU time), so file I/O and signal generation
// never blur a comparison between plug-ins.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include "core/NumberText.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's macros clash with names used below.
#undef None
#undef Status
#undef Bool

namespace
{
struct Options
{
    juce::String plugin, inFile, outFile, noise = "demo", presetName, snapshot, stateIn, stateOut;
    int program = -1, block = 512, channels = 2;
    // --state-in, --preset and --program in the order given ("state", "preset", "program").
    juce::StringArray soundOrder;
    double rate = 48000.0, seconds = 8.0, tailSeconds = 0.0;
    juce::StringPairArray sets;
    // Timed parameter moves: at `start` seconds the parameter goes to `from`; until `end` it glides in a straight line
    // to `to`, one value per block (a hand on a knob, or host automation). A jump has start == end.
    struct Move
    {
        double start = 0.0, end = 0.0;
        juce::String id, from, to;
    };
    std::vector<Move> moves;
    // The host tempo (0: no transport, as a host without one) and its timed changes (seconds, BPM).
    double tempo = 0.0;
    std::vector<std::pair<double, double>> tempoChanges;
    double sineHz = 220.0, levelDb = -12.0;
    int bits = 24;
    bool listParams = false, listPrograms = false, quiet = false, randomBlocks = false, stress = false, help = false;
    unsigned seed = 1;
    int resetRenders = 0;
};

void usage (std::ostream& out)
{
    out <<
R"(usage: velora_render --plugin PATH_OR_URI [options]
  --plugin P          VST3 bundle path, or an LV2 plug-in URI
  --in FILE.wav       input file (default: a built-in demo signal)
  --noise demo|pink|silence|impulse|sine   built-in input when --in is absent (default demo)
  --freq HZ           frequency of the sine input (default 220)
  --level DB          level of the sine and impulse inputs in dBFS (default -12 for the sine, 0 for the impulse)
  --seconds S         length of the built-in input (default 8)
  --tail S            extra silence appended to the input (default 0)
  --out FILE.wav      output file (24-bit WAV); omit to discard
  --bits 16|24|32     sample format of the output file; 32 writes floats (default 24)
  --rate HZ           sample rate (default 48000; an --in file's own rate wins)
  --block N           block size (default 512)
  --random-blocks     random block sizes 1..N
  --stress            random block sizes 1..N, every parameter automated at random every block, NaN / Inf / 1e30 /
                      denormal bursts in the input and a random program now and then; fails unless the output stays
                      finite and within +-1
  --seed N            random seed for --random-blocks and pink noise
  --program N         select host program N before rendering
  --preset NAME       select the host program whose name is NAME
  --set ID=VALUE      set a parameter by ID (or name) to a plain VALUE; ID=@x sets the normalised value x. On a
                      parameter with options VALUE is an option's label or its number (a choice's index:
                      --set algo=3 is the fourth algorithm); other values are refused with the list of options;
                      on any other parameter a VALUE that is not a number is refused
  --at S ID=VALUE     set the parameter at S seconds into the render (the block is split there); repeatable
  --sweep S1 S2 ID=A:B   move the parameter from A at S1 seconds to B at S2 seconds, a new value every block, like a
                      hand turning the knob; values as for --set; repeatable
  --tempo BPM         play with a running host transport at this tempo (default: no transport, as some hosts)
  --tempo-at S BPM    change the host tempo at S seconds (the block is split there); repeatable; starts at 120 BPM
                      when --tempo is not given
  --state-in FILE     restore the plug-in state from FILE before rendering; --state-in, --program and --preset take
                      effect in the order given (--program 85 --state-in FILE: a host that selects a program and then
                      reopens a session), every --set after them
  --state-out FILE    save the plug-in state to FILE after rendering
  --reset-renders N   after the render, N times: reset the plug-in as a batch host does between files, and render the
                      input again with the settings the render ended with (--at and --sweep do not play again); prints
                      how far each differs from the first of them (reset_diff, "identical" when every one has its
                      bits), and --out writes the last
  --snapshot FILE.png render the plug-in's editor to a PNG (needs an X display; fails when the window stays blank)
  --list-params       print the parameters (index, ID, name, value as text, normalised value) and exit
  --list-programs     print the programs and exit
  --quiet             print only the summary line
)";
}

bool parseArgs (const juce::StringArray& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto a = args[i];
        auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
        if (a == "--plugin") o.plugin = next();
        else if (a == "--in") o.inFile = next();
        else if (a == "--out") o.outFile = next();
        else if (a == "--noise") o.noise = next();
        else if (a == "--seconds") o.seconds = next().getDoubleValue();
        else if (a == "--tail") o.tailSeconds = next().getDoubleValue();
        else if (a == "--rate") o.rate = next().getDoubleValue();
        else if (a == "--block") o.block = next().getIntValue();
        else if (a == "--random-blocks") o.randomBlocks = true;
        else if (a == "--stress") o.stress = o.randomBlocks = true;
        else if (a == "--seed") o.seed = (unsigned) next().getIntValue();
        else if (a == "--program") { o.program = next().getIntValue(); o.soundOrder.addIfNotAlreadyThere ("program"); }
        else if (a == "--preset") { o.presetName = next(); o.soundOrder.addIfNotAlreadyThere ("preset"); }
        else if (a == "--set") { auto kv = next(); o.sets.set (kv.upToFirstOccurrenceOf ("=", false, false), kv.fromFirstOccurrenceOf ("=", false, false)); }
        else if (a == "--at" || a == "--sweep")
        {
            Options::Move m;
            m.start = next().getDoubleValue();
            m.end = a == "--sweep" ? next().getDoubleValue() : m.start;
            const auto kv = next();
            m.id = kv.upToFirstOccurrenceOf ("=", false, false);
            const auto values = kv.fromFirstOccurrenceOf ("=", false, false);
            m.from = a == "--sweep" ? values.upToFirstOccurrenceOf (":", false, false) : values;
            m.to = a == "--sweep" ? values.fromFirstOccurrenceOf (":", false, false) : values;
            if (m.id.isEmpty() || m.from.isEmpty() || m.to.isEmpty() || m.end < m.start)
            {
                std::cerr << a << " needs SECONDS" << (a == "--sweep" ? " SECONDS ID=FROM:TO" : " ID=VALUE") << "\n";
                return false;
            }
            o.moves.push_back (m);
        }
        else if (a == "--tempo") o.tempo = next().getDoubleValue();
        else if (a == "--tempo-at")
        {
            const double at = next().getDoubleValue();
            const double bpm = next().getDoubleValue();
            if (! (bpm > 0.0) || at < 0.0)
            {
                std::cerr << "--tempo-at needs SECONDS BPM\n";
                return false;
            }
            o.tempoChanges.emplace_back (at, bpm);
        }
        else if (a == "--freq") o.sineHz = next().getDoubleValue();
        else if (a == "--level") o.levelDb = next().getDoubleValue();
        else if (a == "--bits") o.bits = next().getIntValue();
        else if (a == "--state-in") { o.stateIn = next(); o.soundOrder.addIfNotAlreadyThere ("state"); }
        else if (a == "--state-out") o.stateOut = next();
        else if (a == "--reset-renders") o.resetRenders = next().getIntValue();
        else if (a == "--snapshot") o.snapshot = next();
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--list-programs") o.listPrograms = true;
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--help" || a == "-h") { o.help = true; return true; }
        else { std::cerr << "unknown option " << a << "\n"; return false; }
    }
    return o.plugin.isNotEmpty() && o.block > 0 && o.rate >= 1000.0 && (o.bits == 16 || o.bits == 24 || o.bits == 32)
           && o.resetRenders >= 0;
}

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& where, double rate, int block, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
    {
        const bool isVst3 = format->getName() == "VST3";
        const bool isLv2 = format->getName() == "LV2";
        if (isVst3 && juce::File::isAbsolutePath (juce::File::getCurrentWorkingDirectory().getChildFile (where).getFullPathName())
            && where.endsWithIgnoreCase (".vst3"))
            format->findAllTypesForFile (found, juce::File::getCurrentWorkingDirectory().getChildFile (where).getFullPathName());
        else if (isLv2 && ! where.endsWithIgnoreCase (".vst3"))
        {
            // JUCE's LV2 host ignores LV2_PATH: search the standard folders plus LV2_PATH ourselves.
            juce::FileSearchPath paths (format->getDefaultLocationsToSearch());
            for (auto p : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}), ":", {}))
                if (p.isNotEmpty()) paths.add (juce::File (p));
            for (auto id : format->searchPathsForPlugins (paths, true, false))
                if (id == where)
                    format->findAllTypesForFile (found, id);
        }
    }
    if (found.isEmpty())
    {
        error = "no plug-in found at " + where;
        return {};
    }
    return formats.createPluginInstance (*found[0], rate, block, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& id)
{
    // A VST3 host sees a JUCE parameter under the 31-bit hash of its ID string.
    const auto hashed = juce::String ((int) (id.hashCode() & 0x7fffffff));
    for (auto* param : p.getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
        {
            const auto pid = hosted->getParameterID();
            if (pid == id || pid == hashed || pid.endsWith ("#" + id) || pid.endsWith (":" + id))
                return param;
        }
    }
    for (auto* param : p.getParameters())
        if (param->getName (256).equalsIgnoreCase (id))
            return param;
    return nullptr;
}

// The options of a parameter that has a list of them (a choice, a switch, a whole-number range), as its labels in
// order; empty for a continuous parameter.
juce::StringArray optionsOf (juce::AudioProcessorParameter& p)
{
    juce::StringArray labels;
    const int n = p.getNumSteps();
    if (! p.isDiscrete() || n < 2 || n > 4096)
        return labels;
    for (int i = 0; i < n; ++i)
        labels.add (p.getText ((float) i / (float) (n - 1), 256));
    return labels;
}

bool isWholeNumber (const juce::String& t)
{
    const auto digits = t.startsWithChar ('-') ? t.substring (1) : t;
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() <= 9;
}

bool isNumber (const juce::String& t)
{
    return t.isNotEmpty() && t.containsOnly ("0123456789+-.eE") && t.containsAnyOf ("0123456789");
}

// A value as --set, --at and --sweep take it, as the parameter's normalised value; nothing (with the reason in
// error) when the value names no option of the parameter.
//   @x          the normalised value x
//   a label     the option of that label (ignoring case), on a parameter with options
//   a number    on a parameter with options: the option whose label is that number (a whole-number range), else the
//               option with that index, which is the plain value a host sees for a choice ("algo=3" is the fourth
//               algorithm); on any other parameter the plain value, read by the plug-in
std::optional<float> normalisedValue (juce::AudioProcessorParameter& p, const juce::String& text, juce::String& error)
{
    const auto v = text.trim();
    if (v.startsWith ("@"))
    {
        if (! isNumber (v.substring (1)))
        {
            error = "\"" + v + "\" is not a normalised value (@0..@1)";
            return std::nullopt;
        }
        return juce::jlimit (0.0f, 1.0f, v.substring (1).getFloatValue());
    }

    const auto options = optionsOf (p);
    if (options.isEmpty())
    {
        // The plug-in would read any text, a typo as 0: a script would measure something it never asked for.
        const auto number = NumberText::parse (v);
        if (! number || ! std::isfinite (*number))
        {
            error = "\"" + v + "\" is not a number; " + p.getName (64) + " takes a plain value, such as "
                    + p.getText (p.getDefaultValue(), 64).trim();
            return std::nullopt;
        }
        // Passed on in its shortest form: the plug-in's own reader may not take a long exponent ("1e-0000000001").
        char shortest[32];
        const auto written = std::to_chars (shortest, shortest + sizeof (shortest), *number);
        return juce::jlimit (0.0f, 1.0f, p.getValueForText (juce::String (shortest, (size_t) (written.ptr - shortest))));
    }

    const int n = options.size();
    auto at = [n] (int index) { return (float) index / (float) (n - 1); };
    for (int i = 0; i < n; ++i)
        if (options[i].trim().equalsIgnoreCase (v))
            return at (i);

    bool numberedOptions = true;
    for (const auto& o : options)
        numberedOptions = numberedOptions && isNumber (o.trim());
    if (isNumber (v) && numberedOptions)
    {
        for (int i = 0; i < n; ++i)
            if (options[i].trim().getDoubleValue() == v.getDoubleValue())
                return at (i);
    }
    else if (isWholeNumber (v) && v.getIntValue() >= 0 && v.getIntValue() < n)
    {
        return at (v.getIntValue());
    }

    error = "\"" + v + "\" is not an option of " + p.getName (64) + "; its options are:";
    for (int i = 0; i < n; ++i)
        error << "\n  " << i << "  " << options[i];
    return std::nullopt;
}

int xErrorsIgnored = 0;
int ignoreXError (Display*, XErrorEvent*) { ++xErrorsIgnored; return 0; }

// The window's pixels as the X server shows them, children included (the plug-in's own editor window).
juce::Image grabWindow (Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};
    XImage* x = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes,
                           ZPixmap);
    if (x == nullptr)
        return {};

    auto channel = [] (unsigned long pixel, unsigned long mask) {
        if (mask == 0)
            return (juce::uint8) 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const auto maximum = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
    };
    juce::Image image (juce::Image::RGB, x->width, x->height, false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < x->height; ++row)
            for (int col = 0; col < x->width; ++col)
            {
                const auto p = XGetPixel (x, col, row);
                pixels.setPixelColour (col, row, juce::Colour (channel (p, x->red_mask), channel (p, x->green_mask),
                                                               channel (p, x->blue_mask)));
            }
    }
    XDestroyImage (x);
    return image;
}

int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> seen;
    for (int row = 0; row < image.getHeight() && seen.size() < 1000; row += 2)
        for (int col = 0; col < image.getWidth(); col += 2)
            seen.insert (image.getPixelAt (col, row).getARGB());
    return (int) seen.size();
}

// Renders the plug-in's real editor into a PNG: a hosted editor draws into a window of the plug-in's own, which a
// component snapshot cannot see, so the editor is put on the X display and its pixels are read back from the server.
// False, with the reason, when there is no display or the window stayed blank.
bool writeEditorSnapshot (juce::AudioPluginInstance& plugin, const juce::File& out, juce::String& result)
{
    const char* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
    {
        result = "needs an X display, and DISPLAY is not set (run it under Xvfb)";
        return false;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        result = juce::String ("cannot open the X display ") + displayName;
        return false;
    }
    // A bare X server (Xvfb without a window manager) lacks window-manager atoms the framework and the plug-in ask
    // for; the errors that causes are harmless here and must not end the process.
    XSetErrorHandler (ignoreXError);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
    {
        XCloseDisplay (display);
        result = "the plug-in has no editor";
        return false;
    }
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    juce::Image image;
    // Both sides paint from their message loops: wait for them, up to 20 s on a loaded machine.
    for (int attempt = 0; attempt < 80; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        if (auto* peer = editor->getPeer())
        {
            XSync (display, False);
            image = grabWindow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
            if (attempt >= 3 && image.isValid() && distinctColours (image) >= 16)
                break;
        }
    }
    editor->removeFromDesktop();
    editor.reset();
    XCloseDisplay (display);

    if (! image.isValid() || distinctColours (image) < 16)
    {
        result = "the editor's window stayed blank";
        return false;
    }
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        result = "cannot write " + out.getFullPathName();
        return false;
    }
    result = juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()) + ", "
             + juce::String (distinctColours (image)) + " colours";
    return true;
}

// The host's one process call per block. It stays out of line and nothing inside a plug-in calls it, so an instruction
// count collected on it alone (callgrind --toggle-collect='*hostProcessCall*') holds everything the plug-in does for a
// block and counts it once: the plug-in's own processBlock functions nest (the format wrapper's, the processor's, the
// engine's), and collection toggled on a name they share switches off inside the inner ones.
__attribute__((noinline)) void hostProcessCall (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer,
                                                juce::MidiBuffer& midi)
{
    plugin.processBlock (buffer, midi);
}

void fillInput (juce::AudioBuffer<float>& in, const Options& o, double rate)
{
    in.clear();
    std::mt19937 rng (o.seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    const int n = in.getNumSamples();
    if (o.noise == "silence")
        return;
    if (o.noise == "impulse")
    {
        const float level = o.levelDb < 0.0 ? juce::Decibels::decibelsToGain ((float) o.levelDb) : 1.0f;
        for (int ch = 0; ch < in.getNumChannels(); ++ch) in.setSample (ch, 0, level);
        return;
    }
    if (o.noise == "sine")
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * o.sineHz / rate;
        const float level = juce::Decibels::decibelsToGain ((float) o.levelDb);
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                in.setSample (ch, i, level * (float) std::sin (w * i));
        return;
    }
    if (o.noise == "pink")
    {
        // Paul Kellet's economy pink filter, independent per channel, at about -12 dBFS RMS.
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
        {
            float b0 = 0, b1 = 0, b2 = 0;
            auto* d = in.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const float w = white (rng);
                b0 = 0.99765f * b0 + w * 0.0990460f;
                b1 = 0.96300f * b1 + w * 0.2965164f;
                b2 = 0.57000f * b2 + w * 1.0526913f;
                d[i] = 0.12f * (b0 + b1 + b2 + w * 0.1848f);
            }
        }
        return;
    }
    // Demo: plucked notes of a small phrase, a snare-like burst and a held chord, so the tail can be heard.
    const double notes[] = { 220.0, 277.18, 329.63, 440.0, 329.63, 277.18 };
    const int step = (int) (0.5 * rate);
    for (int k = 0; k < 6; ++k)
    {
        const int start = k * step;
        for (int i = 0; i < (int) (0.4 * rate) && start + i < n; ++i)
        {
            const double t = i / rate;
            const float env = (float) std::exp (-t * 7.0);
            const float s = env * 0.45f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * notes[k] * t)
                                                   + 0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * notes[k] * t));
            for (int ch = 0; ch < in.getNumChannels(); ++ch) in.addSample (ch, start + i, s);
        }
    }
    const int burst = 3 * step + step / 2;
    for (int i = 0; i < (int) (0.08 * rate) && burst + i < n; ++i)
    {
        const float env = (float) std::exp (-(i / rate) * 40.0);
        for (int ch = 0; ch < in.getNumChannels(); ++ch) in.addSample (ch, burst + i, 0.5f * env * white (rng));
    }
}
} // namespace

// The host's transport as the render tool plays it: running, at a tempo that timed changes move.
struct RenderPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }
};

int main (int argc, char** argv)
{
    // The arguments first: --help and a refused option start nothing and write nothing.
    juce::StringArray args;
    for (int i = 0; i < argc; ++i) args.add (juce::String::fromUTF8 (argv[i]));
    Options o;
    if (! parseArgs (args, o)) { usage (std::cerr); return 2; }
    if (o.help) { usage (std::cout); return 0; }

    // Only --snapshot shows a window. Without it the render must not touch a display: the framework (the tool's and the
    // plug-in's) would open the one DISPLAY names, or ":0" when DISPLAY is empty, and the render would die with it when
    // that server goes away. A display name without a colon is one no X server answers to, so nothing is opened.
    if (o.snapshot.isEmpty())
        setenv ("DISPLAY", "no-display-for-a-render", 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);

    juce::AudioBuffer<float> input;
    double rate = o.rate;
    if (o.inFile.isNotEmpty())
    {
        juce::AudioFormatManager fm;
        fm.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (o.inFile)));
        if (reader == nullptr) { std::cerr << "cannot read " << o.inFile << "\n"; return 1; }
        rate = reader->sampleRate;
        input.setSize (2, (int) reader->lengthInSamples);
        reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    else
    {
        input.setSize (2, juce::jmax (1, (int) std::lround (o.seconds * rate)));
        fillInput (input, o, rate);
    }
    const int tail = (int) std::lround (o.tailSeconds * rate);
    const int total = input.getNumSamples() + tail;

    juce::String error;
    auto plugin = loadPlugin (o.plugin, rate, o.block, error);
    if (plugin == nullptr) { std::cerr << "error: " << error << "\n"; return 1; }

    // Stereo in and out where the plug-in allows it, otherwise its default layout.
    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.size() > 0) layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (layout.outputBuses.size() > 0) layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    plugin->setBusesLayout (layout);

    for (const auto& step : o.soundOrder)
    {
        if (step == "state" && o.stateIn.isNotEmpty())
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.stateIn);
            juce::MemoryBlock mb;
            if (! file.existsAsFile() || ! file.loadFileAsData (mb))
            {
                std::cerr << "error: cannot read the state file " << file.getFullPathName() << "\n";
                return 1;
            }
            // A host learns nothing from a restore the plug-in refuses: a file that differs from the plug-in's own
            // state and yet leaves that state as it was is one the plug-in could not read.
            juce::MemoryBlock before, after;
            plugin->getStateInformation (before);
            plugin->setStateInformation (mb.getData(), (int) mb.getSize());
            plugin->getStateInformation (after);
            if (mb.isEmpty() || (after == before && mb != before))
            {
                std::cerr << "error: the plug-in could not restore the state in " << file.getFullPathName() << "\n";
                return 1;
            }
        }
        else if (step == "preset" && o.presetName.isNotEmpty())
        {
            int found = -1;
            for (int i = 0; i < plugin->getNumPrograms() && found < 0; ++i)
                if (plugin->getProgramName (i).equalsIgnoreCase (o.presetName)) found = i;
            if (found < 0) { std::cerr << "no program named " << o.presetName << "\n"; return 1; }
            plugin->setCurrentProgram (found);
        }
        else if (step == "program" && o.program >= 0)
        {
            if (o.program >= plugin->getNumPrograms()) { std::cerr << "program out of range\n"; return 1; }
            plugin->setCurrentProgram (o.program);
        }
    }
    if (o.listParams && (o.soundOrder.contains ("program") || o.soundOrder.contains ("preset")))
    {
        // A host shows the values once its message thread has run: let it run briefly, so that the list shows what
        // a host shows after the program (the plug-in tells the host of a program's values before the program call
        // returns; anything sent later would show here as a difference).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> sets;
    for (auto& key : o.sets.getAllKeys())
    {
        auto* p = findParameter (*plugin, key);
        if (p == nullptr) { std::cerr << "no parameter " << key << "\n"; return 1; }
        juce::String why;
        const auto value = normalisedValue (*p, o.sets[key], why);
        if (! value) { std::cerr << "--set " << key << ": " << why << "\n"; return 1; }
        sets.emplace_back (p, *value);
    }

    // The values are set before prepare, as a host restores a session (a VST3 host takes the latency in prepare), and
    // again after it: JUCE's LV2 host builds a new plug-in instance in prepare and drops values set before.
    auto applySets = [&sets] {
        for (const auto& [param, value] : sets)
            param->setValueNotifyingHost (value);
    };
    applySets();
    const int numIn = plugin->getTotalNumInputChannels(), numOut = plugin->getTotalNumOutputChannels();
    const int bufChannels = juce::jmax (numIn, numOut, 2);
    plugin->setRateAndBufferSizeDetails (rate, o.block);
    plugin->prepareToPlay (rate, o.block);
    applySets();
    struct ResolvedMove
    {
        juce::AudioProcessorParameter* param;
        int start, end;
        float from, to;
    };
    std::vector<ResolvedMove> moves;
    for (const auto& m : o.moves)
    {
        auto* p = findParameter (*plugin, m.id);
        if (p == nullptr) { std::cerr << "no parameter " << m.id << "\n"; return 1; }
        juce::String why;
        const auto from = normalisedValue (*p, m.from, why);
        const auto to = from ? normalisedValue (*p, m.to, why) : std::nullopt;
        if (! from || ! to) { std::cerr << m.id << ": " << why << "\n"; return 1; }
        moves.push_back ({ p, (int) std::lround (m.start * rate), (int) std::lround (m.end * rate), *from, *to });
    }

    if (o.listParams)
    {
        for (auto* p : plugin->getParameters())
        {
            auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            std::cout << p->getParameterIndex() << "\t" << (h ? h->getParameterID() : juce::String()) << "\t"
                      << p->getName (64) << "\t" << p->getCurrentValueAsText() << "\t" << p->getValue() << "\n";
        }
        return 0;
    }
    if (o.listPrograms)
    {
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            std::cout << i << "\t" << plugin->getProgramName (i) << "\n";
        return 0;
    }

    if (o.snapshot.isNotEmpty())
    {
        juce::String why;
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (o.snapshot);
        if (! writeEditorSnapshot (*plugin, out, why)) { std::cerr << "snapshot: " << why << "\n"; return 1; }
        std::cout << "snapshot " << why << " -> " << out.getFullPathName() << "\n";
        return 0;
    }

    RenderPlayHead playHead;
    std::vector<std::pair<int, double>> tempoChanges;
    if (o.tempo > 0.0 || ! o.tempoChanges.empty())
    {
        plugin->setPlayHead (&playHead);
        for (const auto& [at, bpm] : o.tempoChanges)
            tempoChanges.emplace_back ((int) std::lround (at * rate), bpm);
    }

    juce::AudioBuffer<float> output (juce::jmax (2, numOut), total);
    juce::AudioBuffer<float> work (bufChannels, o.block);
    juce::MidiBuffer midi;
    double cpu = 0.0;
    long blocks = 0;
    long nonFinite = 0;
    float peak = 0.0f;

    // One render of the input into `output`; the timed moves and the stress automation play in the first only, the host
    // tempo and its changes in every one.
    auto renderPass = [&] (bool first)
    {
        std::mt19937 rng (o.seed);
        playHead.bpm = o.tempo > 0.0 ? o.tempo : 120.0;
        for (int pos = 0; pos < total;)
        {
            int n = juce::jmin (o.randomBlocks ? (int) (rng() % (unsigned) o.block) + 1 : o.block, total - pos);
            // A timed move starts exactly at its sample: the block before it ends there.
            for (const auto& m : moves)
                if (first && m.start > pos && m.start < pos + n)
                    n = m.start - pos;
            for (const auto& [at, bpm] : tempoChanges)
            {
                if (at > pos && at < pos + n)
                    n = at - pos;
                if (at == pos)
                    playHead.bpm = bpm;
            }
            for (const auto& m : moves)
            {
                if (! first || pos < m.start || pos > m.end + n)
                    continue;
                const float t = m.end > m.start ? juce::jlimit (0.0f, 1.0f, (float) (pos - m.start) / (float) (m.end - m.start)) : 1.0f;
                m.param->setValueNotifyingHost (m.from + (m.to - m.from) * t);
            }
            work.setSize (bufChannels, n, false, false, true);
            work.clear();
            for (int ch = 0; ch < juce::jmin (numIn, 2); ++ch)
                if (pos < input.getNumSamples())
                    work.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), pos, juce::jmin (n, input.getNumSamples() - pos));
            if (o.stress && first)
            {
                // Hostile input now and then, random automation of every parameter, and the odd program change.
                const float hostile[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(), 1.0e30f, 1.0e-41f };
                if (rng() % 5 == 0)
                    for (int k = 0, bursts = (int) (rng() % 16) + 1; k < bursts; ++k)
                        work.setSample ((int) (rng() % (unsigned) bufChannels), (int) (rng() % (unsigned) n), hostile[rng() % 5]);
                std::uniform_real_distribution<float> unit (0.0f, 1.0f);
                for (auto* param : plugin->getParameters())
                    if (! param->getName (64).containsIgnoreCase ("bypass") && ! param->getName (64).containsIgnoreCase ("scale"))
                        param->setValue (unit (rng));
                if (rng() % 200 == 0 && plugin->getNumPrograms() > 1)
                    plugin->setCurrentProgram ((int) (rng() % (unsigned) plugin->getNumPrograms()));
            }
            midi.clear();
            const double t0 = threadCpuSeconds();
            hostProcessCall (*plugin, work, midi);
            cpu += threadCpuSeconds() - t0;
            ++blocks;
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
            {
                const int src = juce::jmin (ch, numOut - 1);
                for (int i = 0; i < n; ++i)
                {
                    const float s = work.getSample (src, i);
                    if (! std::isfinite (s) || (o.stress && std::abs (s) > 1.0f)) ++nonFinite;
                    if (std::isfinite (s)) peak = juce::jmax (peak, std::abs (s));
                    output.setSample (ch, pos + i, s);
                }
            }
            pos += n;
        }
    };
    renderPass (true);

    // Renders after a reset depend on nothing that played or changed before it: each must have the bits of the first.
    float resetDiff = 0.0f;
    bool resetSameBits = true;
    juce::AudioBuffer<float> firstAfterReset;
    for (int k = 0; k < o.resetRenders; ++k)
    {
        plugin->reset();
        renderPass (false);
        if (k == 0)
            firstAfterReset.makeCopyOf (output);
        float diff = 0.0f;
        bool sameBits = true;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < total; ++i)
            {
                const float a = firstAfterReset.getSample (ch, i), b = output.getSample (ch, i);
                if (std::memcmp (&a, &b, sizeof (float)) != 0)
                {
                    sameBits = false;
                    diff = juce::jmax (diff, std::isfinite (a - b) ? std::abs (a - b) : 1.0f);
                }
            }
        resetSameBits = resetSameBits && sameBits;
        resetDiff = juce::jmax (resetDiff, diff);
        if (! o.quiet && k > 0)
            std::cout << "reset render " << k + 1 << ": "
                      << (sameBits ? juce::String ("the bits of the first") : "largest difference from the first "
                                                                                  + juce::String (diff)) << "\n";
    }
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    if (o.stateOut.isNotEmpty())
    {
        juce::MemoryBlock mb;
        plugin->getStateInformation (mb);
        juce::File::getCurrentWorkingDirectory().getChildFile (o.stateOut).replaceWithData (mb.getData(), mb.getSize());
    }

    if (o.outFile.isNotEmpty() && o.outFile != "/dev/null")
    {
        juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (o.outFile);
        out.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (out), rate,
                                                                              (unsigned) output.getNumChannels(), o.bits, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
        {
            std::cerr << "cannot write " << o.outFile << "\n";
            return 1;
        }
    }

    const double audioSeconds = (1 + o.resetRenders) * total / rate;
    std::cout << "plugin=\"" << plugin->getName() << "\" rate=" << rate << " block=" << o.block << " blocks=" << blocks
              << " audio_s=" << audioSeconds << " cpu_s=" << cpu << " realtime_x=" << (cpu > 0 ? audioSeconds / cpu : 0.0)
              << " peak=" << peak << " bad_samples=" << nonFinite << " latency=" << plugin->getLatencySamples()
              << " tail_s=" << plugin->getTailLengthSeconds();
    if (o.resetRenders > 0)
        std::cout << " reset_renders=" << o.resetRenders << " reset_diff="
                  << (resetSameBits ? juce::String ("identical") : juce::String (resetDiff));
    std::cout << "\n";
    return nonFinite == 0 ? 0 : 3;
}
