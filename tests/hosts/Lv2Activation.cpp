// A small LV2 host that loads the BUILT bundle itself (no framework on the host side) and deactivates and activates an
// instance again, as Ardour does when it switches a plug-in back on or flushes its plug-ins: what the instance renders
// after that depends on nothing it played before, so it is the bits a new instance renders.
// usage: velora_lv2_activation [gtest options] LV2_BUNDLE_DIR
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
std::string bundlePath;
constexpr const char* kPluginUri = "http://veloraaudio.com/plugins/velora-reverb";
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The ports of the built plug-in, as its description numbers them.
enum Port : uint32_t
{
    AudioInLeft = 0,
    AudioInRight,
    AudioOutLeft,
    AudioOutRight,
    ControlIn,
    ControlOut,
    Latency,
    FreeWheeling,
    Enabled
};

struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, &UridMap::map };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

// One instance with its port buffers; every block gets an empty control sequence (no parameter changes).
class Instance
{
public:
    Instance (const LV2_Descriptor& d, UridMap& urids) : descriptor (d), sequenceType (urids (LV2_ATOM__Sequence)),
                                                           chunkType (urids (LV2_ATOM__Chunk))
    {
        blockLength = kBlock;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids (LV2_ATOM__Int), &blockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
                       urids (LV2_ATOM__Int), &minLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        handle = descriptor.instantiate (&descriptor, kRate, bundlePath.c_str(), features);
        if (handle == nullptr)
            return;
        for (auto& side : audio)
            side.assign (kBlock, 0.0f);
        descriptor.connect_port (handle, AudioInLeft, audio[0].data());
        descriptor.connect_port (handle, AudioInRight, audio[1].data());
        descriptor.connect_port (handle, AudioOutLeft, audio[2].data());
        descriptor.connect_port (handle, AudioOutRight, audio[3].data());
        descriptor.connect_port (handle, ControlIn, controlIn.data());
        descriptor.connect_port (handle, ControlOut, controlOut.data());
        descriptor.connect_port (handle, Latency, &latency);
        descriptor.connect_port (handle, FreeWheeling, &freeWheeling);
        descriptor.connect_port (handle, Enabled, &enabled);
    }
    ~Instance()
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
    }
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool ok() const { return handle != nullptr; }
    void activate() { descriptor.activate (handle); }
    void deactivate() { descriptor.deactivate (handle); }

    // Renders the input (left, right, one after the other) block by block; returns the output likewise.
    std::vector<float> render (const std::vector<float>& input)
    {
        const size_t n = input.size() / 2;
        std::vector<float> out (input.size());
        for (size_t pos = 0; pos < n; pos += kBlock)
        {
            const size_t len = std::min<size_t> (kBlock, n - pos);
            std::memcpy (audio[0].data(), input.data() + pos, len * sizeof (float));
            std::memcpy (audio[1].data(), input.data() + n + pos, len * sizeof (float));
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (controlIn.data());
            in->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            in->body = { 0, 0 };
            auto* outAtom = reinterpret_cast<LV2_Atom*> (controlOut.data());
            *outAtom = { (uint32_t) (controlOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), chunkType };
            descriptor.run (handle, (uint32_t) len);
            std::memcpy (out.data() + pos, audio[2].data(), len * sizeof (float));
            std::memcpy (out.data() + n + pos, audio[3].data(), len * sizeof (float));
        }
        return out;
    }

private:
    const LV2_Descriptor& descriptor;
    LV2_Handle handle = nullptr;
    const LV2_URID sequenceType, chunkType;
    int32_t blockLength = kBlock, minLength = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<float> audio[4];
    std::vector<uint64_t> controlIn = std::vector<uint64_t> (1024), controlOut = std::vector<uint64_t> (8192);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

// A burst of noise over a held note, then the note alone (left, then right).
std::vector<float> testInput (int n, unsigned seed)
{
    std::vector<float> v (2 * (size_t) n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        const float burst = i < n / 4 ? 0.5f * std::exp (-(float) i / 2000.0f) : 0.0f;
        const float note = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * i / kRate);
        v[(size_t) i] = note + burst * white (rng);
        v[(size_t) (n + i)] = 0.7f * note + burst * white (rng);
    }
    return v;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

class Lv2Activation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string library = bundlePath + "/libVelora Reverb.so";
        module = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        for (uint32_t i = 0; descriptor == nullptr; ++i)
        {
            const LV2_Descriptor* d = entry (i);
            ASSERT_NE (d, nullptr) << kPluginUri << " is not in the bundle";
            if (std::strcmp (d->URI, kPluginUri) == 0)
                descriptor = d;
        }
    }

    void* module = nullptr;   // stays loaded: the framework inside keeps threads and singletons to the end
    const LV2_Descriptor* descriptor = nullptr;
    UridMap urids;
};
} // namespace

// The instance plays, is deactivated and activated again, and renders the input; then once more. Both renders, and
// that of a new instance, have the same bits.
TEST_F (Lv2Activation, AnInstanceActivatedAgainRendersTheBitsOfANewOne)
{
    const auto before = testInput ((int) (0.5 * kRate), 11u);
    const auto input = testInput ((int) (0.3 * kRate), 7u);

    Instance played (*descriptor, urids);
    ASSERT_TRUE (played.ok());
    played.activate();
    played.render (before);
    played.deactivate();
    played.activate();
    const auto a = played.render (input);
    played.deactivate();
    played.activate();
    const auto b = played.render (input);
    played.deactivate();

    Instance fresh (*descriptor, urids);
    ASSERT_TRUE (fresh.ok());
    fresh.activate();
    const auto c = fresh.render (input);
    fresh.deactivate();

    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0)
        << "two activations, largest difference " << largestDifference (a, b);
    EXPECT_EQ (std::memcmp (a.data(), c.data(), a.size() * sizeof (float)), 0)
        << "an activation and a new instance, largest difference " << largestDifference (a, c);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velora_lv2_activation [gtest options] LV2_BUNDLE_DIR\n");
        return 2;
    }
    bundlePath = argv[1];
    return RUN_ALL_TESTS();
}
