# The longest of the discovered tests, by their time on a quiet machine with
# the sanitizers (seconds): ctest starts the costliest first, so that none
# is left running alone at the end. A fresh build has no times of ctest's
# own to go by. Included by ctest after the discovered tests.
set_tests_properties(
  "Soak.GamesUnderAStormOfKeysKeepEveryInvariantAndEndOnlyAsTheGameEnds"
  PROPERTIES COST 50)
set_tests_properties(
  "TitleFrames.AKeyAtAnyMomentOfTheFirstSecondHidesNoLevel"
  PROPERTIES COST 16)
set_tests_properties(
  "HiscoreFault.AKillAtAnyMomentOfTheSaveLeavesTheOldFileOrTheNewOne"
  PROPERTIES COST 12)
set_tests_properties(
  "HiscoreFault.ADiskFullAtAnyByteLeavesTheOldFileWholeAndStops"
  "HiscoreFault.ADiskFullAtAnyByteOfARewriteLeavesTheOldFileWholeAndStops"
  PROPERTIES COST 6)
