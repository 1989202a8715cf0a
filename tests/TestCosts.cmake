# Rough run times in seconds (Release build) of the longest tests, so that CTest starts them first and they do not hold
# the end of a parallel run on a machine with few cores. Once a build folder has run its tests, CTest's own record of
# the last run takes over. A name that no longer exists is ignored.
foreach(entry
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
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
