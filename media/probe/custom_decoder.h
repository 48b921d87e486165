#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/probe/stream_info.h"

class TCustomDecoder;

// Raised after a file is opened and before its streams are analysed.
using TBeforeFindStreamInfoEvent = std::function<void(TCustomDecoder* Sender, AVFormatContext* AContext)>;

// How far the last LoadFile got when it failed, for a reason in words
// (media/probe/probe_verdict.h).
enum class TLoadStep {
  None,      // it did not fail (or no file was loaded yet), or the format name was unknown
  Checked,   // refused before opening (media/io/input_file_check.h)
  Opened,    // the library could not open the file or read its header
  Analysed,  // the file opened, its streams could not be analysed
};
struct TLoadFailure {
  TLoadStep Step = TLoadStep::None;
  int ErrorCode = 0;    // the library's error code (AVERROR(errno) for Checked; 0 for an entry that is no file)
  int StreamCount = 0;  // Analysed: the streams the header named
};

// The probe: opens a media file with the media libraries, analyses its
// streams and describes the file and each stream in plain records.
//
// A probe is empty (no context, every counter -1) or loaded. LoadFile opens a
// file that the probe then owns and closes; SetFileHandle attaches it to an
// input that someone else opened (the engine), which CloseFile leaves open.
// Queries on an empty probe, bad stream indexes and streams of the wrong kind
// give neutral results (-1, empty, false, a cleared record) and a logged
// message, which also becomes LastErrMsg.
//
// A probe is used by one thread at a time: the main window's and the encoder
// component's on the main thread, a task's on its worker thread. Only
// OnBeforeFindStreamInfo is moved to the main thread (TriggerEventInMainThread).
// The libraries must stay loaded while a file is loaded.
class TCustomDecoder {
 public:
  TCustomDecoder();
  // Closes the file (CloseFile).
  virtual ~TCustomDecoder();

  TCustomDecoder(const TCustomDecoder&) = delete;
  TCustomDecoder& operator=(const TCustomDecoder&) = delete;

  // Whether the probe's libraries are loaded.
  bool AVLibLoaded() const;
  // Loads the probe's libraries from APath (the application folder's lib/
  // when they are there, else the system's); on failure LastErrMsg holds the
  // loader's text.
  bool LoadAVLib(const std::string& APath);
  void UnloadAVLib();

  // Opens and analyses AFileName, with the input format named AFormatName
  // (empty: detected). Closes the previous file in any case. False with
  // LastErrMsg set when the format is unknown, the input is refused before
  // opening (media/io/input_file_check.h: a named pipe, a folder, an unreadable
  // file), the file cannot be opened (these two failures are logged) or its
  // streams cannot be analysed. Raises
  // platform::Exception "LibAV... not loaded." when a library is missing.
  bool LoadFile(const std::string& AFileName, const std::string& AFormatName = "");
  // Forgets the file; closes it when the probe opened it itself.
  virtual void CloseFile();
  // Attaches the probe to an input opened by someone else, without taking
  // it over. Attaching the context already attached does nothing.
  virtual void SetFileHandle(AVFormatContext* AContext);
  AVFormatContext* FileHandle() const { return FFileHandle; }

  bool IsAudioStream(int AStreamIndex);
  bool IsVideoStream(int AStreamIndex);
  bool IsSubtitleStream(int AStreamIndex);

  TFileStreamInfo GetFileStreamInfo();
  // A negative index stands for the first stream of that kind.
  TAudioStreamInfo GetAudioStreamInfo(int AStreamIndex);
  TVideoStreamInfo GetVideoStreamInfo(int AStreamIndex);
  TSubtitleStreamInfo GetSubtitleStreamInfo(int AStreamIndex);
  TAudioStreamInfo GetFirstAudioStreamInfo() { return GetAudioStreamInfo(-1); }
  TVideoStreamInfo GetFirstVideoStreamInfo() { return GetVideoStreamInfo(-1); }
  TSubtitleStreamInfo GetFirstSubtitleStreamInfo() { return GetSubtitleStreamInfo(-1); }

  std::string GetFileName();
  std::string GetFormatName();
  std::string GetFormatLongName();
  // A readable multi-line report of the file and its streams; "file not
  // loaded." without a file.
  std::string GetFileInfoText();

  // Read-only properties.
  std::string FileName() { return GetFileName(); }
  std::string FormatName() { return GetFormatName(); }
  std::string FormatLongName() { return GetFormatLongName(); }
  TFileStreamInfo FileStreamInfo() { return GetFileStreamInfo(); }
  std::string FileInfoText() { return GetFileInfoText(); }
  TAudioStreamInfo FirstAudioStreamInfo() { return GetFirstAudioStreamInfo(); }
  TVideoStreamInfo FirstVideoStreamInfo() { return GetFirstVideoStreamInfo(); }
  TSubtitleStreamInfo FirstSubtitleStreamInfo() { return GetFirstSubtitleStreamInfo(); }
  int64_t FileSize() const { return FFileSize; }
  const std::string& ForceFormat() const { return FForceFormat; }
  int StreamCount() const { return FStreamCount; }
  int ProgramCount() const { return FProgramCount; }
  int AudioStreamCount() const { return FAudioStreamCount; }
  int VideoStreamCount() const { return FVideoStreamCount; }
  int SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
  int FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
  int FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }
  // How the last LoadFile failed; kept when the file is closed, cleared by
  // the next LoadFile.
  const TLoadFailure& LastFailure() const { return FLastFailure; }

  // Published.
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
  const TBeforeFindStreamInfoEvent& OnBeforeFindStreamInfo() const { return FOnBeforeFindStreamInfo; }
  void SetOnBeforeFindStreamInfo(TBeforeFindStreamInfoEvent AEvent) { FOnBeforeFindStreamInfo = std::move(AEvent); }

 protected:
  // Reads the counters from the attached context; every counter -1 without one.
  virtual void RefreshFileInfo();
  // Logs AText at the libraries' level ALevel (AV_LOG_ERROR, ...) and keeps
  // it as LastErrMsg.
  void LogMessage(int ALevel, const std::string& AText);
  // Raises platform::Exception naming the first of the codec, format,
  // utility and scaling libraries that is not loaded.
  void CheckLibraries() const;
  void DoBeforeFindStreamInfo(AVFormatContext* AContext);

  // False with "file not loaded." logged when no file is loaded.
  bool CheckFileLoaded();
  // The stream AStreamIndex when it is a valid index, else null with the
  // invalid-index message logged.
  AVStream* StreamAt(int AStreamIndex);
  // Whether stream AStreamIndex is of kind AType; messages as StreamAt.
  bool IsStreamOfType(int AStreamIndex, AVMediaType AType);

  AVFormatContext* FFileHandle = nullptr;  // the open input; null when empty
  bool FOwnHandle = false;                 // FFileHandle is FOwnedContext
  std::string FLastErrMsg;
  TLoadFailure FLastFailure;
  std::string FForceFormat;
  int64_t FFileSize = -1;
  int32_t FStreamCount = -1;
  int32_t FProgramCount = -1;
  int32_t FAudioStreamCount = -1;
  int32_t FVideoStreamCount = -1;
  int32_t FSubtitleStreamCount = -1;
  int32_t FFirstAudioStreamIndex = -1;
  int32_t FFirstVideoStreamIndex = -1;
  int32_t FFirstSubtitleStreamIndex = -1;
  bool FTriggerEventInMainThread = true;
  TBeforeFindStreamInfoEvent FOnBeforeFindStreamInfo;

 private:
  bool OpenInput(const std::string& AFileName, const AVInputFormat* AFormat);
  // The stream of kind AType that a Get...StreamInfo call describes: a
  // negative index means AFirst; null with the message logged otherwise.
  AVStream* InfoStream(int AStreamIndex, int AFirst, AVMediaType AType, const char* AKindName);

  media::InputFormatContextPtr FOwnedContext;  // the input LoadFile opened
};
