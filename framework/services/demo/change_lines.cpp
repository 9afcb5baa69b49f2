/*
 * Collects a frame's changed values and events as text parts, which EndFrame joins into one line
 * and clears for the next frame.
 */
#include "framework/services/demo/change_lines.h"

#include <algorithm>
#include <ostream>

namespace Zelvo::Demo {

void ChangeLines::Value(const std::string& key, std::string value) {
  auto [it, added] = last_.try_emplace(key);
  Kept& kept = it->second;
  if (!added && kept.value == value) return;
  // Kept starts at -1, so the first value, printed or not, brings the count to 0.
  ++kept.changes;
  // A key's first value is skipped if empty: there was nothing before it to end.
  if (!(added && value.empty())) parts_.push_back(key + " " + (value.empty() ? "-" : value));
  kept.value = std::move(value);
}

void ChangeLines::Event(std::string text) { parts_.push_back(std::move(text)); }

void ChangeLines::EndFrame(std::string_view head) {
  ++frames_;
  if (parts_.empty()) return;
  ++printed_;
  out_ << head;
  for (const std::string& p : parts_) out_ << " | " << p;
  out_ << '\n';
  parts_.clear();
}

int ChangeLines::Changes(const std::string& key) const {
  const auto it = last_.find(key);
  return it == last_.end() ? 0 : std::max(0, it->second.changes);
}

std::string ChangeLines::Summary() const {
  return "summary: " + std::to_string(frames_) + " frames, " + std::to_string(printed_) +
         " printed (the rest changed nothing)";
}

}  // namespace Zelvo::Demo
