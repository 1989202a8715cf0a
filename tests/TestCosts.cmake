# Rough run times in seconds (Release build) of the longest tests, so that CTest starts them first and they do not hold
# the end of a parallel run on a machine with few cores. Once a build folder has run its tests, CTest's own record of
# the last run takes over.
#
# Each test goes by GoogleTest's own name, as --gtest_filter takes it: Suite.Test, or Prefix/Suite.Test/Value for a
# parameterised one (CTest's name of it adds the parameter's printout, "  # GetParam() = ..."). The configure stops
# when an entry names no test of the sources, and a test run when it names no test of an executable CTest discovered:
# a cost that reaches no test is never dropped without a word.
set(velora_test_costs
    ClassicAlgorithmTable.TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay:29
    ClassicLateTail.EveryPositionEndsAsAWashNotARingingTone:24
    RepaintTest.ChangedPixelsLieInsideTheRepaintedAreasForEveryParameter:20
    ShowsWhatPlaysTest.HostAutomationOfAnyParameterLeavesNothingStale:16
    HostResets.AfterAResetRendersAsANewInstanceWhateverMovedBefore:17
    HostResets.AfterAResetAndAPrepareRendersAsANewInstanceWhateverMovedBefore:16
    HostResets.AfterAReleaseAndAPrepareRendersAsANewInstanceWhateverMovedBefore:15
    ClassicAlgorithmTable.EveryPositionDecaysAndDecaysLongerAsTheKnobRises:18
    ClassicAlgorithmTable.TailSinksBelowMinus90dBAtFourTimesOversampling:16
    TankCopies.AvxAndBaselineCopiesGiveTheSameBitsForEveryClassicAlgorithm:15
    ClassicAlgorithmTable.DecayRisesWithTheKnobAtFourTimesOversampling:13
    DecaySeconds.AFactoryPresetOfEveryAlgorithmSoundsAsLongAsItsStoredSeconds:10
    ClassicLateTail.EvenedTanksKeepTheirDecayTimes:10
    LongestSettings/ReportedTail.CoversTheFallOf90dBOnTheLongestSettings/Algorithm2Position3Macros100:12
    LongestSettings/ReportedTail.CoversTheFallOf90dBOnTheLongestSettings/Algorithm11Position3Macros100:12
    LongestSettings/ReportedTail.CoversTheFallOf90dBOnTheLongestSettings/Algorithm18Position3Macros50:8
    LongestSettings/ReportedTail.CoversTheFallOf90dBOnTheLongestSettings/Algorithm2Position3Macros50:8
    EveryAlgorithmAndPosition/DecayReadout.FollowsTheMacros/Algorithm19Position2:10
    EveryAlgorithmAndPosition/DecayReadout.FollowsTheMacros/Algorithm3Position2:8
    EveryAlgorithmAndPosition/DecayReadout.FollowsTheMacros/Algorithm3Position3:8
    EveryAlgorithmAndPosition/DecayReadout.FollowsTheMacros/Algorithm18Position3:7
    FxTypes.HostileInputNeverEscapes:9
    EngineOutputChain.RunsOfSamplesRenderLikeOneSampleAtATime:9
    ClassicAlgorithmTable.FullScaleNoiseKeepsEveryOutputFiniteAndBounded:8
    ClassicLoopGain.PineConeTailNeverGrowsBackAfterItHasDecayed:7
    ClassicAlgorithmTable.AnAlgorithmSwitchLeavesNoTrace:7
    ClassicAlgorithms.TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay:6
    ClassicAlgorithmTable.SilenceInGivesSilenceOutOnceTheTailHasDied:6
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx2DivisionsEveryPairOnTapeAtBothAndOfOtherTypesBehindKilonovaIAt4x:25
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx2DivisionsEveryPairOnGoldenSectionAtDryBehindKilonovaIAt4x:18
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx1DivisionsEveryPairOnGoldenSectionAndTapeAndOfEveryTypeBehindStudioClassicsII:16
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx2BloomEveryPairOfFiveTypesAndStylesBehindConchShellIIAt4x:12
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx2TempoChangesBehindEdfuSanctumIAt4x:10
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx1BloomEveryPairAtEachPlaceBehindTregHallIII:7
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx1TempoChangesOnEveryTypeAndStyleBehindHatMonotileII:7
    BloomDivisionTempoAndChorusStarts/FxChange.NeverClicks/Fx1ChorusStartsUnderBloomBehindBerryHolonomyIIAt4x:5
    RenderOversamplingSwitch.EveryFactorPairUnderEachFxTypeAtEachPlaceSwitchesWithoutAClick:20
    ChorusHeld.NoLfoWaveCrackles:9
    EveryParameter/ParameterChange.NeverClicks/fx2LfoWave:20
    EveryParameter/ParameterChange.NeverClicks/fxLfoWave:19
    EveryParameter/ParameterChange.NeverClicks/fx2LfoDiv:18
    EveryParameter/ParameterChange.NeverClicks/fxLfoDiv:16
    EveryParameter/ParameterChange.NeverClicks/fx2Type:9
    EveryParameter/ParameterChange.NeverClicks/fxType:9
    EveryParameter/ParameterChange.NeverClicks/fx2RingKey:9
    EveryParameter/ParameterChange.NeverClicks/fxRingKey:9
    EveryParameter/ParameterChange.NeverClicks/algo:8
    TypesPlacesSwitchesWavesAndStyles/FxChange.NeverClicks/Fx1EveryPlacePairAndSwitchBehindStudioClassicsIII:5
    TypesPlacesSwitchesWavesAndStyles/FxChange.NeverClicks/Fx2BehindAChorusEveryPlacePairAndSwitchBehindJosephsonWellsII:5
    ReferenceRender.EveryAlgorithmAndFxTypeMatchesTheStoredRenderWithin100dB:5
    MacroCornersAndFx/ReportedTailAtTheCorners.CoversTheFallOf90dB/SpiralSpringIIIMacros100FxAtTheirLongest:15
    RandomKnobsAndHeldDown/FxChange.NeverClicks/Fx1ChangesUndoneBehindSpiralSpringI:6
    TypesPlacesSwitchesWavesAndStyles/FxChange.NeverClicks/Fx1LfoWavesAndStylesBehindConchShellII:4
    TypesPlacesSwitchesWavesAndStyles/FxChange.NeverClicks/Fx1EveryTypePairBehindBerryHolonomyII:4
    TypesPlacesSwitchesWavesAndStyles/FxChange.NeverClicks/Fx2EveryTypePairBehindHatMonotileII:3
    ClassicAlgorithms.ImpulseResponseDecaysLongerAsTheDecayKnobRises:5
    ClassicAlgorithmTable.LeftAndRightDecorrelateAtFullWidth:5
    DecaySeconds.TempoSyncedDecayLastsItsBeatsAtAnyMacros:4
    TimeReflectionHall.HeldNoteNeverMakesTheMirrorsRunAway:3
    FxTypes.FullScaleNoiseGivesFiniteBoundedOutputAtOneAndFourTimesTheRate:3
    )

# The configure reads the list only, to check it against the sources.
if(VELORA_CONFIGURING)
  return()
endif()

# At test time, read after the discovered tests: the GoogleTest name each CTest name stands for.
get_cmake_property(velora_lists VARIABLES)
list(FILTER velora_lists INCLUDE REGEX "^test_.+_TESTS$")
set(velora_ctest_names)
foreach(velora_list IN LISTS velora_lists)
  list(APPEND velora_ctest_names ${${velora_list}})
endforeach()
set(velora_gtest_names ${velora_ctest_names})
list(TRANSFORM velora_gtest_names REPLACE "  # GetParam\\(\\) = .*$" "")

foreach(velora_entry IN LISTS velora_test_costs)
  string(REGEX MATCH "^(.+):([0-9]+)$" velora_matched "${velora_entry}")
  set(velora_name "${CMAKE_MATCH_1}")
  set(velora_seconds "${CMAKE_MATCH_2}")
  list(FIND velora_gtest_names "${velora_name}" velora_index)
  if(velora_index GREATER -1)
    list(GET velora_ctest_names ${velora_index} velora_ctest_name)
    set_tests_properties("${velora_ctest_name}" PROPERTIES COST ${velora_seconds})
  else()
    # Not an error when the executable of its suite was not built (it was not discovered): the configure has checked
    # that the sources hold the test.
    string(REGEX MATCH "^[^.]+\\." velora_suite "${velora_name}")
    foreach(velora_known IN LISTS velora_gtest_names)
      string(FIND "${velora_known}" "${velora_suite}" velora_at)
      if(velora_at EQUAL 0)
        message(FATAL_ERROR "tests/TestCosts.cmake names ${velora_name}, which is no test of the discovered suite "
                            "${velora_suite} (a parameter value renamed?)")
      endif()
    endforeach()
  endif()
endforeach()
