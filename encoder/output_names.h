#pragma once

// The names a run writes under: one output name per input, distinct over
// the whole list and never an input of the run; the hidden name an output
// is written under until it is complete; and putting a finished output in
// its place without replacing a file nobody asked to replace.

#include <string>
#include <vector>

namespace encoder {

// The output of every file of AInputs (the whole list of a run, in order):
// OutputFileName(AFolder, input, AExt), and where that name is already an
// input of the run (the same file: path, link or hard link) or the output of
// an earlier file, the first free of "name (2).ext", "name (3).ext", ... .
// Depends only on the list and the inputs, never on the outputs that exist,
// so that every share of one list gets the same names.
std::vector<std::string> DistinctOutputNames(const std::vector<std::string>& AInputs, const std::string& AFolder,
                                             const std::string& AExt);

// Whether APath names one of the files of APaths (the same file by device
// and inode, or the same path once made absolute and resolved).
bool IsOneOfFiles(const std::string& APath, const std::vector<std::string>& APaths);

// AFinal with " (ATag)" put before its extension: "a/b.mp4" and "2" give
// "a/b (2).mp4".
std::string TaggedName(const std::string& AFinal, const std::string& ATag);

// The first of AFinal with the tags ABase, ABase 2, ABase 3, ... ("2", "3",
// ... for an empty ABase) that names no file and is not one of ATaken.
std::string FreeName(const std::string& AFinal, const std::string& ABase, const std::vector<std::string>& ATaken);

// The hidden name in AFinal's folder that its output is written under until
// complete; it keeps AFinal's extension last, so that the muxer is chosen
// as for AFinal. Unique to this process and call.
std::string TemporaryName(const std::string& AFinal);

// Moves ATemporary to AFinal. AReplace: a file at AFinal is replaced (in
// one step: there is always a complete file under that name); otherwise a
// file that is there stays and the output takes the first free
// FreeName(AFinal, AOtherwiseTag). The name the output took; empty with the
// reason in AError when it could not be moved.
std::string PutInPlace(const std::string& ATemporary, const std::string& AFinal, bool AReplace,
                       const std::string& AOtherwiseTag, std::string& AError);

}  // namespace encoder
