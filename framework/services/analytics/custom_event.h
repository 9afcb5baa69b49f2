#pragma once
// One analytics event: a named bag of properties with a ready flag. The
// analytics service sends a registered event once it is marked ready, then
// empties it so it can be filled again.

#include <optional>
#include <string>
#include <string_view>

#include "platform/analytics_service.h"

namespace Zelvo::Analytics {

class AnalyticsManager;

using PropertyValue = platform::AnalyticsValue;
using Properties = platform::AnalyticsProperties;

class CustomEvent {
 public:
  virtual ~CustomEvent();
  CustomEvent(const CustomEvent&) = delete;
  CustomEvent& operator=(const CustomEvent&) = delete;

  // Adds the property or replaces its value.
  void SetProperty(std::string_view name, PropertyValue value);
  // True when a property of that name was there and is removed.
  bool RemoveProperty(std::string_view name);
  // The value, or none for an empty name or one that is not there.
  std::optional<PropertyValue> GetProperty(std::string_view name) const;

  bool DataReady() const { return _dataAvailableToSend; }
  void SetDataReady(bool ready) { _dataAvailableToSend = ready; }

  // Removes every property and clears the ready flag.
  void ResetEvent();

  const std::string& Name() const { return _name; }
  const Properties& Data() const { return _data; }

 protected:
  explicit CustomEvent(std::string name) : _name(std::move(name)) {}

  Properties _data;
  std::string _name;
  bool _dataAvailableToSend = false;
};

}  // namespace Zelvo::Analytics
