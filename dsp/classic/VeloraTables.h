#pragma once

// Small constant tables the classic algorithms index every sample instead of calling pow, cos or sqrt.
// They are data fixed at compile time: every entry is the single-precision value of its rule, with the
// base, phi = 1.618034f and the golden angle g = pi (3 - sqrt 5) = 2.39996314f taken in single precision
// exactly as the algorithms spell them, and k g formed in single precision. The tests recompute every
// rule, so the literals cannot drift from it.
struct VeloraTables
{
    static constexpr float kPhi = 1.61803401f;
    static constexpr float kGoldenAngleRad = 2.39996314f;

    // 0.86^k, k = 0..11 (Conch Shell tap gains)
    static constexpr float pow086[12] = {
        1.0f,         0.860000014f, 0.739600003f, 0.636056006f, 0.547008216f, 0.470427066f,
        0.404567271f, 0.347927868f, 0.299217969f, 0.257327467f, 0.221301615f, 0.190319389f,
    };

    // 0.80^k, k = 0..5 (Indigo Pine Cone cluster gains)
    static constexpr float pow080[6] = {
        1.0f, 0.800000012f, 0.640000045f, 0.512000024f, 0.409600019f, 0.327680022f,
    };

    // 0.83^k, k = 0..5 (Studio Classics hall)
    static constexpr float pow083[6] = {
        1.0f, 0.829999983f, 0.688899994f, 0.57178694f, 0.474583179f, 0.39390403f,
    };

    // 0.79^k, k = 0..5 (Mobius Cascade early taps)
    static constexpr float pow079[6] = {
        1.0f, 0.790000021f, 0.624100029f, 0.493039042f, 0.389500856f, 0.307705671f,
    };

    // 0.81^k, k = 0..5 (Penrose Hyperbolic, Berry Holonomy)
    static constexpr float pow081[6] = {
        1.0f, 0.810000002f, 0.656099975f, 0.531441033f, 0.430467218f, 0.34867844f,
    };

    // 1.118^k, k = 0..15 (Studio Classics gate: the reverse-growing tap cluster)
    static constexpr float pow1118[16] = {
        1.0f,        1.11800003f, 1.24992406f, 1.39741516f, 1.56231022f, 1.74666286f, 1.95276904f, 2.18319583f,
        2.44081306f, 2.72882915f, 3.05083108f, 3.41082907f, 3.81330705f, 4.26327753f, 4.76634455f, 5.32877302f,
    };

    // phi^k, k = 0..5 (Brutalist Modulor proportions)
    static constexpr float powPhi[6] = {
        1.0f, 1.61803401f, 2.61803412f, 4.23606825f, 6.85410213f, 11.0901709f,
    };

    // phi^(0.35 k), k = 0..3 (Penrose Hyperbolic)
    static constexpr float powPhi035[4] = {
        1.0f,
        1.18343842f,
        1.40052652f,
        1.65743697f,
    };

    // [0..7] cos(k g), [8..15] sin(k g), k = 0..7, g the golden angle (Penrose Hyperbolic)
    static constexpr float goldenAngle[16] = {
        1.0f, -0.737368822f, 0.0874255449f, 0.608439267f, -0.984713554f, 0.843755186f,  -0.259603322f, -0.460907787f,
        0.0f, 0.675490379f,  -0.996171057f, 0.79360044f,  -0.174181595f, -0.536728203f, 0.965715349f,  -0.887448013f,
    };

    // [0..34] sqrt(k), [35..69] (1 + cos(k g)) / 2, [70..104] (1 + sin(k g)) / 2, k = 0..34
    // (M63 Sunflower Galaxy: Fermat-spiral seed radii and their left/right weights)
    static constexpr float sunflower[105] = {
        0.0f,          1.0f,           1.41421354f,    1.73205078f,     2.0f,           2.23606801f,  2.44948983f,
        2.64575124f,   2.82842708f,    3.0f,           3.1622777f,      3.31662488f,    3.46410155f,  3.60555124f,
        3.7416575f,    3.87298346f,    4.0f,           4.12310553f,     4.2426405f,     4.35889912f,  4.47213602f,
        4.5825758f,    4.69041586f,    4.79583168f,    4.89897966f,     5.0f,           5.09901953f,  5.19615221f,
        5.29150248f,   5.38516474f,    5.47722578f,    5.56776428f,     5.65685415f,    5.74456263f,  5.83095169f,
        1.0f,          0.131315589f,   0.543712795f,   0.804219604f,    0.00764322281f, 0.921877623f, 0.370198339f,
        0.269546092f,  0.969660759f,   0.0378273427f,  0.711922824f,    0.64964205f,    0.067393899f, 0.988337696f,
        0.212435991f,  0.435743868f,   0.882324934f,   0.000427007675f, 0.854414344f,   0.47690478f,  0.179645121f,
        0.995534778f,  0.0895709693f,  0.609740496f,   0.748592198f,    0.0236530304f,  0.953894794f, 0.306971133f,
        0.330772221f,  0.942595482f,   0.016515404f,   0.770417571f,    0.584689498f,   0.104687572f, 0.998292744f,
        0.5f,          0.83774519f,    0.00191447139f, 0.89680022f,     0.41290921f,    0.231635898f, 0.982857704f,
        0.0562759936f, 0.671518981f,   0.690778494f,   0.0471327901f,   0.977082014f,   0.249297082f, 0.392639369f,
        0.909031749f,  0.00414603949f, 0.822222948f,   0.520659566f,    0.147309631f,   0.9994663f,   0.116108418f,
        0.56667316f,   0.785566151f,   0.0121916234f,  0.933822453f,    0.348034382f,   0.290287018f, 0.961237311f,
        0.0295087993f, 0.732613921f,   0.627446651f,   0.0794357061f,   0.9927755f,     0.193849564f, 0.458716184f,
    };
};
