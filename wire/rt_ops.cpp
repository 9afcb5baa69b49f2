#include "wire/rt_ops.h"

#include <cmath>

namespace wire {

namespace {

// One field read: Missing, NotFinite, or nothing when it holds its type.
std::optional<Fault> ReadFault(const FieldSpec& spec, const Fields& fields, int number) {
  const Field* field = fields.Find(number);
  if (!field || field->type != spec.type) return Fault::Missing;
  std::size_t floats = 0;
  switch (spec.type) {
    case FieldType::Int:
    case FieldType::Long: break;
    case FieldType::Float: floats = 1; break;
    case FieldType::Vector3: floats = 3; break;
    case FieldType::Vector4: floats = 4; break;
  }
  for (std::size_t i = 0; i < floats; ++i)
    if (!std::isfinite(field->floats[i])) return Fault::NotFinite;
  return std::nullopt;
}

// One group of fields (the op's own, or one entry's) numbered from base + 1.
std::optional<FieldFault> GroupFault(std::span<const FieldSpec> group, int base, const Fields& fields,
                                     InRange inRange) {
  auto outOfRange = [&](const FieldSpec& spec, int number) {
    return spec.range != Range::Any && !inRange(spec.range, static_cast<std::int32_t>(fields.Find(number)->whole));
  };
  for (const FieldSpec& spec : group) {
    const int number = base + spec.number;
    if (const auto fault = ReadFault(spec, fields, number)) return FieldFault{number, *fault, Range::Any};
    if (!spec.rangeAfterReads && outOfRange(spec, number)) return FieldFault{number, Fault::OutOfRange, spec.range};
  }
  for (const FieldSpec& spec : group) {
    const int number = base + spec.number;
    if (spec.rangeAfterReads && outOfRange(spec, number)) return FieldFault{number, Fault::OutOfRange, spec.range};
  }
  return std::nullopt;
}

bool AnyRange(Range, std::int32_t) { return true; }

// What the walk takes for granted: one entry a code, fields in rising order,
// ranges only on ints, an op with entries counting them in its last field,
// and field 1 of an op that names a player being that player.
constexpr bool WellFormed(std::span<const FieldSpec> group) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i].number != i + 1) return false;
    if (group[i].type != FieldType::Int && (group[i].range != Range::Any || group[i].rangeAfterReads)) return false;
  }
  return true;
}
constexpr bool WellFormed() {
  for (const OpSpec& spec : kOps) {
    if (FindOp(spec.code) != &spec) return false;
    if (!WellFormed(spec.fields) || !WellFormed(spec.entry)) return false;
    if (!spec.entry.empty() && (spec.fields.empty() || spec.fields.back().range != Range::PeerCount)) return false;
    if (spec.namesPlayer && (spec.fields.empty() || spec.fields[0].range != Range::Player)) return false;
  }
  return true;
}
static_assert(WellFormed());

}  // namespace

std::optional<FieldFault> FirstFault(const OpSpec& spec, const Fields& fields, InRange inRange) {
  if (auto fault = GroupFault(spec.fields, 0, fields, inRange)) return fault;
  if (spec.entry.empty()) return std::nullopt;
  const int own = static_cast<int>(spec.fields.size());
  const int entries = fields.GetInt(own).value_or(0);
  const int size = static_cast<int>(spec.entry.size());
  for (int i = 0; i < entries; ++i)
    if (auto fault = GroupFault(spec.entry, own + i * size, fields, inRange)) return fault;
  return std::nullopt;
}

bool Matches(const OpSpec& spec, const Fields& fields) {
  if (FirstFault(spec, fields, AnyRange)) return false;
  const int entries = spec.entry.empty() ? 0 : fields.GetInt(static_cast<int>(spec.fields.size())).value_or(0);
  if (entries < 0) return false;
  return fields.Count() == spec.fields.size() + static_cast<std::size_t>(entries) * spec.entry.size();
}

}  // namespace wire
