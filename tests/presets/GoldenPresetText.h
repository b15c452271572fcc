/*
 * Pairs a hand-built PresetRecord with the exact text its written document must have, so a
 * writer's output for the record can be compared with goldenPresetText. goldenPresetRecord sets a
 * handful of fields and leaves every other field at the record's defaults, which appear in the
 * text as their floats widened to double. Neither function keeps state between calls or depends on
 * the other, so they can be called in any order. Changing a default, an attribute name, the
 * attribute order or the number formatting makes the record and the text disagree.
 */
#pragma once

#include "engine/sound/PresetRecord.h"

#include <limits>

// A small hand-built sound that shows each kind of text: escapes in the name and category, the
// lowest seed, floats that print in fixed and in scientific notation, a body type and routes
// outside their ranges (written as they stand, except the body type), a retired LFO mask.
inline PresetRecord goldenPresetRecord()
{
    // Default-constructed, so every field not assigned below keeps its default, and those defaults
    // fill most of the attributes in goldenPresetText; for example, aether="0.3499999940395355" is
    // the float nearest 0.35 printed with a double's digits.
    PresetRecord record;
    // Holds all four characters the attribute writer must escape here: & " < > become &amp; &quot;
    // &lt; &gt; in the name attribute.
    record.name = "Glass & \"Ember\" <1>";
    // Built from explicit UTF-8 bytes so that its last, non-ASCII character does not depend on the
    // source file's encoding; the text expects that character as a numeric character reference,
    // not as raw UTF-8.
    record.category = juce::String (juce::CharPointer_UTF8 ("Pluck\xc3\xa9"));
    // The lowest int64, so the seed must print as a full signed 64-bit integer, sign included:
    // "-9223372036854775808".
    record.seed = std::numeric_limits<juce::int64>::min();
    // A whole number in fixed notation, written "12345.0", which shows that integral values keep a
    // trailing ".0".
    record.cutoff = 12345.0f;
    // Prints in scientific notation as "2.5e6", with no plus sign and no leading zeros in the
    // exponent.
    record.noiseFilterCutoff = 2.5e6f;
    // Negative and exactly representable in binary, so the text is the short "-3.25" with no
    // rounding digits.
    record.osc1Fine = -3.25f;
    // Not exactly representable: the float widened to double prints as "9.999999974752427e-7", not
    // "1e-6", so the text records the float's real value.
    record.glideTime = 1.0e-6f;
    // Out of range; the text holds morphMode="6" for this 9, the one value that the comment above
    // says is not written as it stands.
    record.morphMode = 9;
    // A bool, written as infinite="1".
    record.infinite = true;
    // A negative integer, kept as osc2Coarse="-24".
    record.osc2Coarse = -24;
    // Written unchanged as lfo1Target="5".
    record.lfo1Target = 5;
    // Route slot 0 becomes matrix1Source; 40 is written as it stands, though outside its range.
    record.routeSources[0] = 40;
    // Written as matrix1Target="300", unchecked against the range of targets.
    record.routeTargets[0] = 300;
    // Appears as matrix1Amount="2.5", beyond the usual span of a route amount.
    record.routeAmounts[0] = 2.5f;
    // Slot 1 changes only its amount, to matrix2Amount="-7.0", while matrix2Source="2" and
    // matrix2Target="11" keep their defaults.
    record.routeAmounts[1] = -7.0f;
    return record;
}

// Its written document, line by line; every line ends in CR LF, the last one too. Checked by hand
// against the format: declaration and empty line, attributes in file order, a line broken once it
// holds more than 60 characters of attributes, continuation lines indented under the first
// attribute, escapes, the widened floats' texts.
inline juce::String goldenPresetText()
{
    // Raw string literals keep the quotes inside the attributes without escapes, and static builds
    // the table once. Continuation lines start with 22 spaces, the width of "<QUORANE_HALMO_PRESET
    // ", which places them under name=. The empty second entry gives the blank line after the
    // declaration.
    static const char* const lines[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"()",
        R"(<QUORANE_HALMO_PRESET name="Glass &amp; &quot;Ember&quot; &lt;1&gt;" category="Pluck&#233;")",
        R"(                      aether="0.3499999940395355" drift="0.119999997317791" tone="0.5")",
        R"(                      motion="0.5" depth="0.5" width="0.5" space="0.5" air="0.5" warmth="0.5")",
        R"(                      morphMode="6" infinite="1" breathe="0" chorus="1" ensemble="0")",
        R"(                      dimension="0" reverb="1" sparkleGlowEnabled="1" chorusAmount="0.6399999856948853")",
        R"(                      ensembleAmount="0.0" ensembleRate="0.1099999994039536" ensembleDepth="0.5799999833106995")",
        R"(                      ensembleSpread="0.7200000286102295" ensembleMix="0.3400000035762787")",
        R"(                      dimensionAmount="0.0" dimensionRate="0.1800000071525574" dimensionDepth="0.4399999976158142")",
        R"(                      dimensionSpread="0.7200000286102295" dimensionTone="0.6200000047683716")",
        R"(                      dimensionMix="0.2599999904632568" reverbAmount="0.6800000071525574")",
        R"(                      sparkleAmount="0.2199999988079071" glowAmount="0.2800000011920929")",
        R"(                      sparkleColor="0.6200000047683716" sparkleMotion="0.2800000011920929")",
        R"(                      sparkleMix="0.239999994635582" glowWarmth="0.6000000238418579")",
        R"(                      glowBloom="0.3799999952316284" glowMix="0.239999994635582" seed="-9223372036854775808")",
        R"(                      waveType="0" osc2WaveType="2" osc1Coarse="0" osc2Coarse="-24")",
        R"(                      pulseWidth="0.5" pwmEnabled="0" osc1Fine="-3.25" osc2Fine="0.0")",
        R"(                      oscMix="0.5199999809265137" gain="1.0" softClipEnabled="1" attack="0.006000000052154064")",
        R"(                      decay="0.3799999952316284" sustain="0.1599999964237213" release="0.7200000286102295")",
        R"(                      velocityToAmp="0.0" velocityToFilter="0.0" cutoff="12345.0" resonance="0.1599999964237213")",
        R"(                      filterEnvAmount="0.119999997317791" filterDrive="0.239999994635582")",
        R"(                      filterKeyTrack="0.25" filterBypass="0" filterMode="0" filterModel="0")",
        R"(                      filterSlope="1" glideTime="9.999999974752427e-7" whiteNoiseMix="0.01999999955296516")",
        R"(                      pinkNoiseMix="0.03999999910593033" noiseColor="0.5" noiseFilterCutoff="2.5e6")",
        R"(                      unisonVoices="4" unisonSpread="14.0" unisonPhaseWidth="0.4199999868869781")",
        R"(                      unisonRandomPhaseEnabled="1" chorusRate="0.1599999964237213")",
        R"(                      chorusDepth="0.4399999976158142" chorusMix="0.2599999904632568")",
        R"(                      delayEnabled="0" delayType="0" delayTime="0.4600000083446503")",
        R"(                      delayFeedback="0.2800000011920929" delayMix="0.119999997317791")",
        R"(                      reverbType="2" reverbSize="0.7799999713897705" reverbDamp="0.4799999892711639")",
        R"(                      reverbMix="0.3199999928474426" lfo1Rate="0.07999999821186066")",
        R"(                      lfo1Depth="0.05499999970197678" lfo1Phase="0.0" lfo1Smooth="0.07999999821186066")",
        R"(                      lfo1Bend="0.5" lfo1Bias="0.5" lfo1Target="5" lfo2Enabled="0")",
        R"(                      lfo2Rate="0.1000000014901161" lfo2Depth="0.01499999966472387")",
        R"(                      lfo2Phase="0.0" lfo2Smooth="0.07999999821186066" lfo2Bend="0.5")",
        R"(                      lfo2Bias="0.5" lfo2Target="0" matrix1Source="40" matrix1Target="300")",
        R"(                      matrix1Amount="2.5" matrix2Source="2" matrix2Target="11" matrix2Amount="-7.0")",
        R"(                      matrix3Source="3" matrix3Target="5" matrix3Amount="0.2599999904632568")",
        R"(                      matrix4Source="4" matrix4Target="7" matrix4Amount="0.2000000029802322")",
        R"(                      matrix5Source="5" matrix5Target="8" matrix5Amount="0.1599999964237213")",
        R"(                      matrix6Source="6" matrix6Target="9" matrix6Amount="0.1400000005960464")",
        R"(                      matrix7Source="7" matrix7Target="93" matrix7Amount="0.1800000071525574")",
        R"(                      matrix8Source="8" matrix8Target="57" matrix8Amount="0.2000000029802322")",
        R"(                      matrix9Source="9" matrix9Target="52" matrix9Amount="0.2199999988079071")",
        R"(                      matrix10Source="10" matrix10Target="10" matrix10Amount="0.1599999964237213")",
        R"(                      matrix11Source="11" matrix11Target="48" matrix11Amount="0.239999994635582")",
        R"(                      matrix12Source="12" matrix12Target="59" matrix12Amount="0.1800000071525574")",
        R"(                      auraCharacter="0" auraAmount="0.1800000071525574" auraMorph="0.1800000071525574")",
        R"(                      auraRate="0.04500000178813934" harmonicGlowAmount="0.119999997317791")",
        R"(                      harmonicTilt="0.5" airTextureAmount="0.1400000005960464" airTextureColor="0.4399999976158142")",
        R"(                      env2Amount="0.2199999988079071" env2Rate="0.2599999904632568")",
        R"(                      env3Amount="0.1800000071525574" env3Rate="0.1500000059604645")",
        R"(                      env2Attack="0.3499999940395355" env2Decay="0.6000000238418579")",
        R"(                      env2Sustain="0.7200000286102295" env2Release="1.799999952316284")",
        R"(                      env3Attack="1.200000047683716" env3Decay="0.8999999761581421")",
        R"(                      env3Sustain="0.6600000262260437" env3Release="2.900000095367432")",
        R"(                      internalMotion1="0.1400000005960464" internalMotion2="0.1000000014901161")",
        R"(                      internalMotion3="0.119999997317791" slowDriftAmount="0.1000000014901161")",
        R"(                      voiceVariation="0.119999997317791" halmoExciterContact="0.3499999940395355")",
        R"(                      halmoExciterHardness="0.449999988079071" halmoExciterClick="0.1800000071525574")",
        R"(                      halmoExciterFriction="0.2000000029802322" halmoExciterTone="0.5")",
        R"(                      halmoExciterBlur="0.3499999940395355" halmoExciterThump="0.2199999988079071")",
        R"(                      halmoExciterBodySend="0.300000011920929" halmoExciterMaterialVariant="0.3300000131130219")",
        R"(                      halmoExciterEnergy="0.550000011920929" halmoExciterVelocity="0.5")",
        R"(                      halmoExciterHumanize="0.1400000005960464" halmoExciterMass="0.3600000143051147")",
        R"(                      halmoExciterKnock="0.2199999988079071" halmoExciterScrape="0.1800000071525574")",
        R"(                      halmoExciterBow="0.1800000071525574" halmoExciterPressure="0.3400000035762787")",
        R"(                      halmoExciterGrain="0.1599999964237213" halmoExciterBridge="0.3199999928474426")",
        R"(                      halmoExciterDamping="0.2800000011920929" halmoBodyModalQ="0.5")",
        R"(                      halmoBodyBloom="0.4199999868869781" halmoBodyCavity="0.300000011920929")",
        R"(                      halmoBodyShimmer="0.2800000011920929" halmoBodyWood="0.3499999940395355")",
        R"(                      halmoBodyGlass="0.25" halmoBodyMetal="0.25" halmoBodyDark="0.2000000029802322")",
        R"(                      halmoBodyVariant="0.3300000131130219" halmoBodySize="0.5" halmoBodyThickness="0.4399999976158142")",
        R"(                      halmoBodyDensity="0.4799999892711639" halmoBodyResonance="0.5199999809265137")",
        R"(                      halmoBodyDecay="0.4600000083446503" halmoBodySpread="0.3600000143051147")",
        R"(                      halmoBodyDamping="0.3199999928474426" halmoBodyKnock="0.2199999988079071")",
        R"(                      halmoBodyAir="0.300000011920929" halmoBodyWarp="0.1800000071525574")",
        R"(                      halmoBodyDrive="0.2000000029802322" halmoStringDamping="0.3400000035762787")",
        R"(                      halmoStringStiffness="0.3600000143051147" halmoStringSympathetic="0.300000011920929")",
        R"(                      halmoStringBodySend="0.3499999940395355" halmoStringDual="0.25")",
        R"(                      halmoStringHarmonic="0.300000011920929" halmoStringBow="0.1800000071525574")",
        R"(                      halmoStringOvertone="0.300000011920929" lfo1Shape="0" lfo2Shape="0")",
        R"(                      lfo3Rate="0.1599999964237213" lfo3Depth="0.03500000014901161")",
        R"(                      lfo3Phase="0.0" lfo3Smooth="0.07999999821186066" lfo3Bend="0.5")",
        R"(                      lfo3Bias="0.5" lfo3Shape="0" engine1Mode="1" engine2Mode="2")",
        R"(                      engine3Mode="1" engine1Mix="0.4399999976158142" engine2Mix="0.3400000035762787")",
        R"(                      engine3Mix="0.2199999988079071" rnd1Rate="0.1800000071525574")",
        R"(                      rnd2Rate="0.1000000014901161" rnd3Rate="0.05999999865889549")",
        R"(                      rnd1Depth="0.1000000014901161" rnd2Depth="0.07500000298023224")",
        R"(                      rnd3Depth="0.05000000074505806" rnd1Smooth="0.300000011920929")",
        R"(                      rnd2Smooth="0.3400000035762787" rnd3Smooth="0.3799999952316284")",
        R"(                      rnd1Bias="0.5" rnd2Bias="0.5" rnd3Bias="0.5" filter1Mode="3")",
        R"(                      filter2Mode="1" filter3Mode="2"/>)",
    };

    // Every entry, including the empty one and the last, gets CR LF appended, so the result ends
    // in "\r\n". A comparison fails if a writer drops the final line ending or uses LF alone.
    juce::String text;
    for (const auto* line : lines)
        text << line << "\r\n";
    // A new string is assembled on each call, so callers may change their copy freely.
    return text;
}
