// The unit systems a model may be in, and what its masses are in kilograms and pounds mass. Shares
// do not depend on units; a total mass does.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace modalyx {

enum class UnitSystem { in_lbf_s, ft_lbf_s, m_n_s, mm_n_s };

struct UnitInfo {
  UnitSystem system;
  const char *name;       // as --units takes it: "m-N-s"
  const char *mass_unit;  // the system's mass unit as printed: "kg", "t", "slug", "lbf*s^2/in"
  double kg;              // kilograms in one mass unit
};

inline constexpr std::array<UnitInfo, 4> UNIT_SYSTEMS = {{
    {UnitSystem::in_lbf_s, "in-lbf-s", "lbf*s^2/in", 175.127},
    {UnitSystem::ft_lbf_s, "ft-lbf-s", "slug", 14.5939029},
    {UnitSystem::m_n_s, "m-N-s", "kg", 1.0},
    {UnitSystem::mm_n_s, "mm-N-s", "t", 1000.0},
}};

constexpr double KG_PER_LBM = 0.45359237;  // the pound mass, by definition

inline const UnitInfo &unit_info(UnitSystem system) { return UNIT_SYSTEMS[static_cast<std::size_t>(system)]; }

// The system named so, exactly as --units spells it; nothing for any other name.
inline std::optional<UnitSystem> unit_system_named(std::string_view name) {
  auto found =
      std::find_if(UNIT_SYSTEMS.begin(), UNIT_SYSTEMS.end(), [&](const UnitInfo &info) { return name == info.name; });
  if (found == UNIT_SYSTEMS.end()) return std::nullopt;
  return found->system;
}

}  // namespace modalyx
