#pragma once
// The remote log of debug builds: a scene component that hears every log
// message (engine/app/log.h), queues it and sends the queue to a collector
// in batches of at most ten entries as HTTP GET requests whose answers are
// ignored. Release builds have none of it.
//
// Safe by construction:
// - the collector address is a setting with no default (BuildSettings::
//   remoteLogUrl): https, or http to a loopback address; any other, or none,
//   sends nothing and is logged once; a redirect is never followed;
// - "deviceId" is a random id made for the log and kept in the data folder,
//   never the id the device signs in with;
// - lines marked private (other players' data, secrets) are never queued,
//   nor are the logger's own lines;
// - an entry is at most 1 KiB encoded, a request at most 8 KiB, the queue at
//   most 200 entries (the oldest dropped, and the count logged);
// - a failed batch is queued again, once.

#include "engine/app/application.h"

#if GLORP_DEBUG_TOOLS

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/app/log.h"
#include "engine/objects/component.h"
#include "engine/time/routine.h"

class RemoteLogger : public engine::Component {
 public:
  static constexpr std::size_t kMaxParams = 10;
  static constexpr std::size_t kMaxEntryBytes = 1024;
  static constexpr std::size_t kMaxRequestBytes = 8 * 1024;
  static constexpr std::size_t kMaxQueued = 200;
  static constexpr std::size_t kMaxAddressBytes = 2 * 1024;

  // The collector's address. Read when the component wakes: set it on an
  // inactive object, or use Create.
  std::string googleScriptUrl;

  // A logger on a new object named "RemoteLogger" that survives scene loads.
  static RemoteLogger* Create(std::string url);
  // The existing instance; without one, the first RemoteLogger found in the
  // loaded scenes, else a new one with the address of the build settings.
  static RemoteLogger* Instance();
  // Captures log messages from now on and (re)starts sending.
  static void Enable();
  // Stops capturing and sending; entries queued stay for the next batch.
  static void Disable();
  static bool IsEnabled();

  // Whether the address may be used; why not, in *why.
  static bool UsableAddress(std::string_view url, std::string* why = nullptr);
  // One entry as it goes in the address: UTF-8 bytes, letters and digits
  // kept, a space "+", every other byte "%" and two lower-case hex digits;
  // cut to whole characters within maxBytes.
  static std::string Encode(std::string_view entry, std::size_t maxBytes = kMaxEntryBytes);
  // An encoded entry read back ("+" a space, "%hh" its byte); a stray "%"
  // is kept as it is.
  static std::string Decode(std::string_view encoded);
  // The id "deviceId" carries, made and kept in folder on first use.
  static std::string LoadOrCreateLogId(const std::filesystem::path& folder);

  // What tests read and reset of the shared queue.
  static std::size_t Queued();
  // Nothing queued and no request on its way: all heard so far was sent.
  static bool Idle();
  static void ResetShared();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void StartCapture();
  void StartSending(bool separator);
  void Hear(const engine::LogMessage& message);
  engine::Routine Send(bool separator);
  std::string RequestStart() const;

  bool usable_ = false;
  bool sending_ = false;
  std::string deviceId_;
  engine::LogListener listener_;
};

#endif  // GLORP_DEBUG_TOOLS
