// Golden transcripts: a run's text compared with a checked-in file, a readable account of where
// they part, and the switch that rewrites the files from the runs instead.
#pragma once

#include <string>

// True when TRESSEL_UPDATE_GOLDENS=1: goldens are written from the runs instead of compared.
bool UpdatingGoldens();

// Empty when the texts are equal. Otherwise the number of the first line that differs and the
// lines from there on, expected ("-") against actual ("+"), with one line of context before,
// each with its line number, so that a failure reads without a diff tool.
std::string DescribeDifference(const std::string& expected, const std::string& actual);

bool ReadTextFile(const std::string& path, std::string* text);
bool WriteTextFile(const std::string& path, const std::string& text);
