// zdbtool sample DIR N [--seed S]: fills the five data files of folder DIR
// with a sample phone book of N contacts (and their appointments, relations,
// special days and a few bug reports), the same for the same seed.
#pragma once

int sampleCommand(int argc, char** argv);  // argv[0] is "sample"
