/*
 * Tests the float saturation curve stringmodel::saturate and its lane forms, saturateLanes and
 * saturatePair. The curve is checked against tanh worked out in double and against
 * engine::quickTanh, both measured in units in the last place. It is also checked at its edge
 * inputs, and each SIMD lane is checked for bit-for-bit agreement with the one-value form. A full
 * render of the string model through StringModelRig is compared with the stored formerOutput
 * table. The helpers compare raw bit patterns, so signed zeros and NaN payloads count as
 * differences.
 */
#include "StringModelTestRig.h"

#include "engine/lanes/QuickTanh.h"
#include "engine/model/StringModelSaturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace stringmodelsaturationtests
{
namespace
{
// memcmp compares bit patterns rather than values, so 0.0f and -0.0f differ, and two NaNs match
// only when their bits are identical; equality with == would hide both cases.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Distance in units in the last place between two finite floats of one sign.
std::int64_t ulpDistance (float a, float b)
{
    std::int32_t ia, ib;
    // The bits are copied rather than cast, because memcpy is the defined way to read a float's
    // representation as an integer.
    std::memcpy (&ia, &a, sizeof (float));
    std::memcpy (&ib, &b, sizeof (float));
    // For finite floats of one sign, the integer patterns are ordered like the values, so their
    // difference counts the floats between them: 1.0f is 0x3F800000 and the next float up is
    // 0x3F800001, a distance of 1. With mixed signs the sign bit makes the result huge. The 64-bit
    // widening keeps the subtraction from overflowing.
    return std::abs (static_cast<std::int64_t> (ia) - static_cast<std::int64_t> (ib));
}

float laneOf (__m128 v, int lane)
{
    // _mm_store_ps needs a 16-byte aligned address, which is why the buffer is declared
    // alignas(16).
    alignas (16) float out[4];
    _mm_store_ps (out, v);
    return out[lane];
}
} // namespace

// Over every magnitude the model meets (a wide stride through the float bit patterns from 2^-20 to
// past the point where tanh rounds to 1, both signs), the float form stays within two units in
// the last place of tanh worked out in double, and within two of the former double-division
// form. It is odd to the bit.
TEST (StringModelSaturation, WithinTwoUlpOfTanhInDouble)
{
    // worstAt keeps the input with the largest distance to tanh, so a failure reports where the
    // curve strays.
    std::int64_t worstToTanh = 0, worstToFormer = 0;
    float worstAt = 0.0f;
    const auto first = std::uint32_t { 0x35800000u }; // 2^-20
    const auto last = std::uint32_t { 0x41300000u };  // 11
    // The odd step of 37 makes the low mantissa bits differ from one sample to the next. Over the
    // span of about 196 million patterns, that gives about 5.3 million inputs.
    for (std::uint32_t bits = first; bits <= last; bits += 37)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (float));
        const float value = stringmodel::saturate (x);
        // The reference is tanh in double, rounded once to float, so it sits within half an ulp of
        // the true value.
        const auto toTanh = ulpDistance (value, static_cast<float> (std::tanh (static_cast<double> (x))));
        if (toTanh > worstToTanh)
        {
            worstToTanh = toTanh;
            worstAt = x;
        }
        // Only the worst distance to engine::quickTanh is kept, since this comparison reports no
        // position.
        worstToFormer = std::max (worstToFormer, ulpDistance (value, engine::quickTanh (x)));
        // Oddness is checked on the bits, not on values: saturate(-x) must be exactly
        // -saturate(x), with no rounding difference between the two sides.
        ASSERT_TRUE (sameBits (stringmodel::saturate (-x), -value)) << x;
    }
    EXPECT_LE (worstToTanh, 2) << "at " << worstAt;
    EXPECT_LE (worstToFormer, 2);
}

// The values at the edges: signed zeros and subnormals pass through, the two forms meet at 0.625
// without a step, large values and infinities give exactly +-1, a NaN stays NaN.
TEST (StringModelSaturation, EdgeValues)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // For these magnitudes tanh(x) rounds to x itself. sameBits also demands that -0.0f keeps its
    // sign and that subnormals are not flushed to zero.
    for (const float x : { 0.0f, -0.0f, tiny, -tiny, std::numeric_limits<float>::min(), 1.0e-30f })
        EXPECT_TRUE (sameBits (stringmodel::saturate (x), x)) << x;

    // From 9.5 upward, and for max() and infinity, the result must be exactly 1 with the sign of
    // the input, not merely close to it.
    for (const float x : { 9.5f, 12.0f, 1.0e6f, std::numeric_limits<float>::max(), inf })
    {
        EXPECT_EQ (stringmodel::saturate (x), 1.0f) << x;
        EXPECT_EQ (stringmodel::saturate (-x), -1.0f) << x;
    }
    // NaN is checked with isnan only, because any NaN payload is accepted here.
    EXPECT_TRUE (std::isnan (stringmodel::saturate (std::numeric_limits<float>::quiet_NaN())));

    // below is the largest float under 0.625, where the two forms meet. Both sides must stay
    // within two ulp of tanh.
    const float below = std::nextafter (0.625f, 0.0f);
    EXPECT_LE (ulpDistance (stringmodel::saturate (below), static_cast<float> (std::tanh (double (below)))), 2);
    EXPECT_LE (ulpDistance (stringmodel::saturate (0.625f), static_cast<float> (std::tanh (0.625))), 2);
    // Because tanh rises, the value just under the join must not exceed the value at 0.625; a
    // downward step there would fail.
    EXPECT_LE (stringmodel::saturate (below), stringmodel::saturate (0.625f));
}

// Each lane of the four-voice form and of the pair gives the one-value result bit for bit,
// whatever its partners: small ones, ones past the Pade range, infinities and NaN beside them.
TEST (StringModelSaturation, EveryLaneIsTheOneValueFormBitForBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // These are hand-picked inputs: the floats on either side of the ±0.625 join, signed zeros, a
    // subnormal, the smallest normal, values past the fitted range, both infinities and a NaN.
    std::vector<float> values { 0.0f, -0.0f, 0.625f, -0.625f, std::nextafter (0.625f, 0.0f), std::nextafter (-0.625f, 0.0f),
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(), 1.0e-20f, 0.5f,
                                -0.3f, 2.0f, -9.5f, 40.0f, std::numeric_limits<float>::max(), inf, -inf,
                                std::numeric_limits<float>::quiet_NaN() };

    // The fixed seed 7 makes the 20000 random values the same on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> within (-0.7f, 0.7f);
    std::uniform_real_distribution<float> exponent (-30.0f, 3.5f);
    // Every fourth value has a magnitude of 2^e, with e between -30 and 3.5, which covers about
    // 9e-10 up to about 11.3; its sign comes from within. The other values fall in (-0.7, 0.7),
    // around the join.
    for (int i = 0; i < 20000; ++i)
        values.push_back (i % 4 == 0 ? std::copysign (std::exp2 (exponent (random)), within (random)) : within (random));

    // n is 20018, the 18 hand-picked values plus the 20000 random ones.
    const auto n = values.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Lane 0 walks every value in order, while the other lanes pick partners by fixed
        // multipliers modulo n. For example, i = 0 gives indices 0, 3, 11 and 5, which are 0.0f,
        // -0.625f, 2.0f and the float just inside -0.625.
        const float lanes[4] = { values[i], values[(i * 7919 + 3) % n], values[(i * 104729 + 11) % n], values[(i * 31 + 5) % n] };
        // _mm_setr_ps places its first argument in lane 0, so lane l holds lanes[l], which is what
        // laneOf reads back.
        const __m128 four = stringmodel::saturateLanes (_mm_setr_ps (lanes[0], lanes[1], lanes[2], lanes[3]));
        for (int l = 0; l < 4; ++l)
            ASSERT_TRUE (sameBits (laneOf (four, l), stringmodel::saturate (lanes[l]))) << lanes[l] << " in lane " << l;

        // The pair form is checked in both directions, so each element must be independent of its
        // neighbour.
        const auto pair = stringmodel::saturatePair (lanes[0], lanes[1]);
        ASSERT_TRUE (sameBits (pair.first, stringmodel::saturate (lanes[0]))) << lanes[0] << " beside " << lanes[1];
        ASSERT_TRUE (sameBits (pair.second, stringmodel::saturate (lanes[1]))) << lanes[1] << " beside " << lanes[0];
    }
}

// The model's output with every tanh in the former double-division form (within one ulp of the
// true value), every 64th of 4096 samples at 48 kHz, 220 Hz, for seven exciter / string / body
// combinations. The float saturation moves each output by less than 2e-5 over this span
// (measured 1.2e-5 at the worst sample, against peaks of 0.06 to 0.38); the bound holds 5e-5.
namespace
{
// Only every 64th sample is stored, which gives 4096 / 64 = 64 entries per row.
constexpr int formerStride = 64;
// Row t holds the reference samples for loop index t in the test below, so the table needs a row
// for each of the numTypes values it visits.
constexpr float formerOutput[7][4096 / formerStride] = {
    {
      -1.33603942e-06f, -0.000394716684f, -0.00171582028f, -0.00079380651f, -0.0207322948f, 0.0159569532f, -0.00588927325f, 0.0213465504f,
      0.0220113564f, -0.0236425586f, -0.013108463f, 0.0322992802f, -0.0168457739f, -0.0179875288f, 0.0155922836f, 0.00762699777f,
      -0.0280760825f, -0.0162192117f, -0.00270183012f, -0.0368381813f, -0.0129219191f, -0.0133397309f, -0.0011566357f, 0.00564151444f,
      -0.000842171314f, -0.0168604441f, -0.0311307181f, -0.0255243219f, 0.00102236483f, -0.0162556078f, 0.00708086416f, -0.0106654093f,
      -0.000849790056f, -9.69999674e-05f, -0.00284073292f, 0.00859961659f, 0.012498782f, 0.00501588546f, 0.00441300636f, 0.0136946496f,
      0.00928107183f, 0.0156218186f, 0.00290130335f, -0.0136037217f, 0.00281959632f, 0.00188077462f, 0.00313571002f, -0.0198445916f,
      0.0130369933f, 0.00593911251f, -0.00371038495f, 0.0155969989f, -0.0026898873f, 0.0148008829f, -0.00856355578f, 0.0184790753f,
      0.0112119997f, 0.00650548656f, 0.0238385145f, 0.0207982715f, -0.00285947882f, 0.0168844648f, 0.0160809103f, 0.0223212279f,
    },
    {
      -5.37308661e-05f, -0.0226154309f, 0.00423935615f, -0.0358763114f, -0.00974325649f, -0.0137208486f, -0.0237748884f, 0.00593878143f,
      0.0354001857f, -0.0721610561f, -0.0135916872f, 0.061996527f, -0.0285282489f, -0.0579659902f, -0.0370534584f, -0.0502708666f,
      -0.0416135639f, -0.00556746684f, 0.0417474546f, -0.0360705256f, -0.0637113824f, -0.0332391635f, -0.0618340746f, -0.0296962466f,
      0.0112800123f, -0.029174041f, -0.0454432815f, -0.0517504588f, -0.0356052071f, -0.0408056863f, -0.011341285f, -0.0357766636f,
      -0.0185517911f, -0.011955292f, 0.0416356064f, -0.015598218f, -0.0402643345f, -0.0751694292f, 0.00278686429f, -0.0361982323f,
      -0.0655699447f, -0.0476505347f, -0.0148665048f, -0.058153756f, 0.0205332693f, -0.0363263525f, -0.0626581237f, -0.0728266016f,
      0.0536969043f, -0.0410705395f, -0.0274126921f, -0.0249351095f, -0.0645701662f, -0.0501696318f, 0.0103227915f, 0.0273674764f,
      -0.0217414331f, -0.0584242456f, 0.00146395108f, 0.0103844404f, -0.0246879403f, 0.0104809739f, -0.0118429745f, -0.0155035229f,
    },
    {
      -2.51585843e-05f, -0.000456245878f, -0.0126304189f, -0.00520151341f, -0.00081819453f, -0.0200129822f, 0.0110213514f, 0.085214287f,
      0.0189194307f, -0.156700119f, -0.013130012f, 0.0510156527f, -0.126388669f, 0.0557879508f, 0.00855877344f, 0.0339572206f,
      -0.157848492f, -0.0802160278f, 0.107464239f, -0.113259114f, -0.101310223f, -0.143026367f, -0.068749249f, 0.0618798472f,
      0.112604141f, 0.0148581099f, -0.111362025f, -0.130117238f, -0.0476100519f, -0.155059934f, -0.0337997675f, 0.0748292133f,
      -0.0176857915f, 0.0436430238f, -0.0235231016f, 0.0203451049f, -0.161252096f, -0.0157010052f, 0.0879534036f, 0.0878869072f,
      0.104700394f, -0.0395276174f, -0.0416571274f, -0.108197734f, -0.0548727252f, 0.0676329955f, 0.0102824764f, 0.0312091112f,
      -0.0525131673f, 0.0612058602f, -0.105680734f, -0.0461601354f, 0.0061453362f, -0.0235124547f, -0.0354417972f, -0.0118965199f,
      0.0551624149f, -0.089535594f, 0.0994992405f, 0.0668862313f, -0.00558212446f, 0.0560410582f, 0.0725450739f, 0.0572777316f,
    },
    {
      -9.90574244e-06f, -0.0703426898f, 0.0145802666f, -0.161697686f, -0.139215752f, -0.0338831358f, -0.144107699f, -0.0742154047f,
      0.0579852052f, -0.110254541f, -0.0872656778f, -0.0722029731f, -0.0774856657f, -0.0871194452f, -0.26135096f, -0.297055334f,
      -0.264413267f, -0.218319744f, -0.141078442f, -0.199767351f, -0.284237981f, -0.216521248f, -0.298466653f, -0.302592397f,
      -0.339779019f, -0.287865877f, -0.204384491f, -0.231689528f, -0.328645021f, -0.263767511f, -0.280089885f, -0.21514298f,
      -0.191587731f, -0.162641034f, -0.231756747f, -0.216028929f, -0.196290955f, -0.295820922f, -0.259117454f, -0.278295964f,
      -0.291926324f, -0.257122874f, -0.248399839f, -0.228978947f, -0.23972027f, -0.284618437f, -0.260481536f, -0.286434144f,
      -0.248114958f, -0.279832125f, -0.279604822f, -0.279206723f, -0.246400088f, -0.230345339f, -0.201822117f, -0.233278841f,
      -0.19359687f, -0.251176178f, -0.211035714f, -0.273114026f, -0.262392849f, -0.252437383f, -0.27543202f, -0.286941826f,
    },
    {
      -0.000376731652f, -0.0284154844f, 0.00177027925f, -0.0837646425f, -0.0652631968f, 0.0369434394f, -0.116715878f, 0.00957984198f,
      0.187988907f, -0.101948515f, -0.136105403f, 0.14655447f, -0.00197524088f, -0.0805000141f, -0.2449999f, -0.136693969f,
      -0.011769711f, -0.0339059904f, -0.0139439441f, 0.106794789f, -0.161426023f, -0.023822099f, -0.150064871f, -0.0859280452f,
      -0.0802432448f, 0.0341450572f, 0.0425115302f, -0.122939579f, -0.156962916f, -0.169341817f, -0.0729168504f, 0.0314614736f,
      0.116894864f, 0.0618640408f, 0.0857740641f, -0.0430104434f, -0.0587580055f, -0.159665287f, -0.0273162238f, -0.0819797292f,
      -0.117140703f, -0.0954900309f, 0.0317690298f, 0.0204745978f, 0.065309085f, -0.0996570289f, -0.131518096f, -0.176423296f,
      0.0344046615f, -0.0781931505f, 0.0372036658f, -0.0413550138f, -0.126309156f, 0.00197872054f, -0.0138295237f, 0.000142564531f,
      0.100190185f, -0.015324357f, 0.0574469231f, -0.0310958084f, -0.0180451423f, 0.096273832f, -0.021600401f, 0.141384602f,
    },
    {
      -2.52380573e-06f, -0.00593042979f, -0.000798442401f, -0.0100005502f, -0.0545678474f, 0.01553398f, 0.00182031037f, 0.0457387157f,
      0.0183596984f, -0.0835694298f, -0.0454897135f, 0.136425972f, -0.0825550482f, -0.0842268392f, -0.0444474556f, -0.0447860509f,
      -0.0498489439f, 0.0145279113f, 0.0934938192f, -0.1358096f, -0.120929338f, -0.0395842306f, -0.0766878575f, -0.00588459801f,
      0.0227266233f, -0.0315045491f, -0.155863091f, -0.136261418f, 0.0535732359f, -0.169026271f, -0.0862578005f, -0.0724085495f,
      -0.0102925561f, 0.00245911442f, -0.00329247396f, 0.00240035215f, -0.0848378688f, -0.139982566f, 0.00565555599f, -0.0808681548f,
      -0.0533184409f, -0.00633940753f, -0.00250887498f, -0.126654133f, -0.0378074721f, 0.00200886931f, -0.120566972f, -0.146176875f,
      0.0529819652f, -0.0518146679f, -0.0549675673f, 0.03217154f, -0.0545129366f, -0.094338581f, -0.126171127f, 0.0236995909f,
      -0.0876345709f, -0.132642925f, 0.0361415558f, 0.0383089483f, -0.171884298f, 0.0504358411f, 0.0473162942f, 0.00766189676f,
    },
    {
      -3.84594132e-05f, -0.00623926939f, -0.0615029261f, 0.071511358f, -0.217428952f, -0.0854591876f, -0.011126888f, 0.0382315069f,
      0.1560518f, -0.168566272f, -0.0970377475f, 0.26728788f, -0.0410424955f, -0.0587612651f, -0.120663874f, -0.119318001f,
      0.0102948695f, -0.0236766431f, 0.00423256215f, -0.0901301205f, -0.117002614f, 0.0472733714f, -0.124333866f, -0.0469976738f,
      -0.122696303f, -0.0811285302f, 0.0226166826f, -0.126102507f, -0.0635198429f, -0.121014282f, -0.0949719921f, -0.00646188855f,
      -0.0319592617f, 0.00661921827f, 0.0201106463f, 0.0123123378f, -0.0318611637f, -0.0975847915f, -0.058236666f, -0.0775929466f,
      -0.0677098706f, -0.0683046579f, -0.0132638477f, -0.0603645891f, 0.012117466f, -0.113982752f, -0.0995315984f, -0.171753019f,
      -0.010668071f, -0.121018767f, -0.129249066f, -0.0109301535f, -0.111103728f, 0.0233648382f, -0.033217568f, -0.0286560096f,
      0.0290602036f, -0.131372958f, 0.138658419f, -0.0238645356f, -0.0832918361f, 0.0580361113f, -0.041580122f, 0.0521521643f,
    },
};
} // namespace

TEST (StringModelSaturation, ModelRenderStaysWithinBoundOfTheFormerDoubleForm)
{
    using namespace stringmodel;
    float worst = 0.0f;
    // Each pass uses a fresh rig, so no voice state carries from one combination into the next.
    for (int t = 0; t < numTypes; ++t)
    {
        StringModelRig rig (48000.0, 220.0);
        // The three type indices are rotated by 0, 3 and 5 so that each pass mixes different
        // exciter, string and body types. With seven types, t = 2 gives exciter 2, string 5 and
        // body 0.
        rig.settings.aether = typeIndexToValue (t);
        rig.settings.drift = typeIndexToValue ((t + 3) % numTypes);
        rig.settings.morphMode = (t + 5) % numTypes;
        for (int i = 0; i < 4096; ++i)
        {
            // Every sample is rendered, because the model's state depends on the whole history;
            // only the comparison is thinned.
            const float out = rig.renderSample();
            // i / formerStride picks the stored entry, so sample 128 is compared with entry 2 of
            // row t.
            if (i % formerStride == 0)
                worst = std::max (worst, std::abs (out - formerOutput[t][i / formerStride]));
        }
    }
    // RecordProperty writes the worst difference into the test report, so drift stays visible even
    // while the bound holds.
    RecordProperty ("worstDifference", std::to_string (worst));
    EXPECT_LE (worst, 5.0e-5f);
}
} // namespace stringmodelsaturationtests
} // namespace
