// The summary as JSON Lines: one object per report and line, the same figures as the text, numbers
// in the shortest form that reads back as the same double, unknown as null. Names are readable
// UTF-8 (U+FFFD for each byte that is none), with their exact bytes in base64 beside them when
// they are not valid UTF-8.
#include <cmath>
#include <optional>

#include "common/text_forms.h"
#include "survey/baseline.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

void number(std::string &sink, double value) { sink += std::isfinite(value) ? shortest(value) : "null"; }

void verdict(std::string &sink, std::optional<bool> reached) {
  sink += !reached ? "null" : *reached ? "true" : "false";
}

// "key":"readable" and, for a name that is not UTF-8, "key_bytes":"base64".
void name(std::string &sink, const char *key, std::string_view text) {
  sink += std::string("\"") + key + "\":";
  append_json_string(sink, readable_utf8(text));
  if (!is_utf8(text)) sink += std::string(",\"") + key + "_bytes\":\"" + base64(text) + "\"";
}

void direction(std::string &sink, const Survey &s, int k) {
  const Direction &d = s.directions[static_cast<std::size_t>(k)];
  sink += "\"T" + std::to_string(k + 1) + "\":{\"percent\":";
  number(sink, d.percent);
  sink += ",\"mass_lbm\":";
  number(sink, d.mass_lbm);
  sink += ",\"mass_kg\":";
  number(sink, d.mass_kg);
  sink += ",\"criterion_mode\":";
  sink += d.criterion ? std::to_string(d.criterion->mode) : "null";
  sink += ",\"criterion_hz\":";
  number(sink, d.criterion ? d.criterion->hz : NAN);
  sink += ",\"criterion_reached\":";
  verdict(sink, d.reached());
  sink += ",\"main_modes\":[";
  for (std::size_t i = 0; i < d.main.size(); ++i) {
    sink += (i > 0 ? ",{\"mode\":" : "{\"mode\":") + std::to_string(d.main[i].mode) + ",\"hz\":";
    number(sink, d.main[i].hz);
    sink += ",\"percent\":";
    number(sink, d.main[i].percent);
    sink += "}";
  }
  sink += "]}";
}

void near_zero(std::string &sink, const std::optional<NearZero> &z) {
  if (!z) {
    sink += "null";
    return;
  }
  sink += "{\"modes\":[";
  for (std::size_t i = 0; i < z->modes.size(); ++i) sink += (i > 0 ? "," : "") + std::to_string(z->modes[i]);
  sink += "],\"below_hz\":";
  number(sink, z->below_hz);
  sink += ",\"percent\":{";
  for (int k = 0; k < DIRECTIONS; ++k) {
    sink += (k > 0 ? ",\"T" : "\"T") + std::to_string(k + 1) + "\":";
    number(sink, z->percent[static_cast<std::size_t>(k)]);
  }
  sink += "}}";
}

void directions(std::string &sink, const Survey &s) {
  sink += "{";
  for (int k = 0; k < DIRECTIONS; ++k) {
    if (k > 0) sink += ",";
    direction(sink, s, k);
  }
  sink += "}";
}

void modes(std::string &sink, const char *key, const std::vector<long long> &list) {
  sink += std::string(",\"") + key + "\":[";
  for (std::size_t i = 0; i < list.size(); ++i) sink += (i > 0 ? "," : "") + std::to_string(list[i]);
  sink += "]";
}

// "baseline": the base's name and figures, the pairs and the main modes without a partner; null
// when there was nothing to compare (the report or the base failed).
void baseline(std::string &sink, const BaselineView &view, bool figures) {
  sink += ",\"baseline\":";
  if (!figures || !view.compared) {
    sink += "null";
    return;
  }
  const Survey &b = view.base->survey;
  sink += "{";
  name(sink, "report", view.base->report);
  sink += ",\"modes\":" + std::to_string(b.eigen_rows) + ",\"effective_mass_rows\":" + std::to_string(b.mem_rows);
  sink += ",\"first_hz\":";
  number(sink, b.first_hz);
  sink += ",\"last_hz\":";
  number(sink, b.last_hz);
  sink += ",\"solver\":";
  append_json_string(sink, b.solver);
  sink += ",\"mass_lbm\":";
  number(sink, b.mass_lbm);
  sink += ",\"mass_kg\":";
  number(sink, b.mass_kg);
  sink += ",\"directions\":";
  directions(sink, b);
  // The base's near-zero modes: main modes among them take no part in the pairing.
  sink += ",\"near_zero_modes\":";
  near_zero(sink, b.near_zero);
  sink += ",\"pairs\":[";
  const Comparison &c = view.comparison;
  for (std::size_t i = 0; i < c.pairs.size(); ++i) {
    const ModePair &p = c.pairs[i];
    sink += (i > 0 ? ",{\"base_mode\":" : "{\"base_mode\":") + std::to_string(p.base_mode) +
            ",\"mode\":" + std::to_string(p.mode) + ",\"base_hz\":";
    number(sink, p.base_hz);
    sink += ",\"hz\":";
    number(sink, p.hz);
    sink += ",\"frequency_change_percent\":";
    number(sink, p.frequency_change_percent);
    sink += ",\"likeness\":";
    number(sink, p.likeness);
    sink += "}";
  }
  sink += "]";
  modes(sink, "new_modes", c.new_modes);
  modes(sink, "gone_modes", c.gone_modes);
  sink += ",\"notes\":[";
  for (std::size_t i = 0; i < view.notes.size(); ++i) {
    if (i > 0) sink += ",";
    append_json_string(sink, readable_utf8(view.notes[i]));
  }
  sink += "]}";
}

}  // namespace

void write_json(const Survey &s, const Subject &subject, std::string &sink) {
  // A failed report's figures are not to be trusted: they are null, whatever the passes found.
  bool figures = s.finished && subject.status != "failed";
  sink += "{";
  name(sink, "report", subject.report);
  sink += ",";
  if (subject.has_folder)
    name(sink, "folder", record_folder(subject.folder, subject.separator));
  else
    sink += "\"folder\":null";
  sink += ",\"status\":";
  append_json_string(sink, subject.status);
  sink += ",\"reason\":";
  if (subject.reason.empty())
    sink += "null";
  else
    append_json_string(sink, readable_utf8(subject.reason));
  sink += ",\"name\":";
  if (subject.name.empty())
    sink += "null";
  else
    append_json_string(sink, readable_utf8(subject.name));
  sink += ",\"solver\":";
  if (figures)
    append_json_string(sink, s.solver);
  else
    sink += "null";
  sink += ",\"modes\":";
  sink += figures ? std::to_string(s.eigen_rows) : "null";
  sink += ",\"effective_mass_rows\":";
  sink += figures ? std::to_string(s.mem_rows) : "null";
  sink += ",\"first_hz\":";
  number(sink, figures ? s.first_hz : NAN);
  sink += ",\"last_hz\":";
  number(sink, figures ? s.last_hz : NAN);
  sink += ",\"mass_lbm\":";
  number(sink, figures ? s.mass_lbm : NAN);
  sink += ",\"mass_kg\":";
  number(sink, figures ? s.mass_kg : NAN);
  sink += ",\"mass_unit\":";
  if (figures && !s.mass_unit.empty())
    append_json_string(sink, s.mass_unit);
  else
    sink += "null";
  sink += ",\"criterion_percent\":";
  number(sink, s.criterion);
  sink += ",\"criterion_reached\":";
  verdict(sink, figures ? s.criterion_reached() : std::nullopt);
  sink += ",\"directions\":";
  if (figures) {
    directions(sink, s);
  } else {
    sink += "null";
  }
  sink += ",\"near_zero_modes\":";
  near_zero(sink, figures ? s.near_zero : std::nullopt);
  sink += ",\"notes\":[";
  for (std::size_t i = 0; figures && i < s.notes.size(); ++i) {
    if (i > 0) sink += ",";
    append_json_string(sink, readable_utf8(s.notes[i]));
  }
  sink += "]";
  if (subject.baseline != nullptr) baseline(sink, *subject.baseline, figures);
  sink += "}\n";
}

}  // namespace modalyx
