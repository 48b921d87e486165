#pragma once

#include <string>

// The probe component: opens media files to read their streams and
// durations. It uses the process-wide library loader for the libraries it
// needs (demultiplexing, decoding, scaling). Main thread only.
class TFFDecoder {
 public:
  // Whether the probe's libraries are loaded.
  bool AVLibLoaded() const;
  // Loads the probe's libraries from APath (the application folder's lib/
  // when they are there, else the system's); on failure LastErrMsg holds
  // the loader's text.
  bool LoadAVLib(const std::string& APath);
  void UnloadAVLib();

  const std::string& LastErrMsg() const { return FLastErrMsg; }

 private:
  std::string FLastErrMsg;
};
