#pragma once

#include <string>

// The encoder component: holds the conversion tasks and runs them on worker
// threads. It loads every media library through the process-wide loader.
// Main thread only.
class TCustomEncoder {
 public:
  virtual ~TCustomEncoder() = default;

  // Whether the libraries the conversions need are loaded.
  bool AVLibLoaded() const;
  // Loads them from APath (the application folder's lib/ when they are
  // there, else the system's); on failure LastErrMsg holds the loader's text.
  bool LoadAVLib(const std::string& APath);
  void UnloadAVLib();

  const std::string& LastErrMsg() const { return FLastErrMsg; }

 protected:
  std::string FLastErrMsg;  // main thread only
};

class TFFEncoder : public TCustomEncoder {};
