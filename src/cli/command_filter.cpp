// The low-pass and notch filter windows without a display: the same fields, checks, design and writes of
// Ix30 and Ix36..Ix39, and the removal that gives the proportional gain back.
#include <ostream>

#include "cli/command.h"
#include "history/history_store.h"
#include "link/controller_link.h"
#include "tuning/filter_setup.h"
#include "tuning/tuning_results.h"

namespace kelvane::cli {

namespace {
// Keys each value by "Ix" and the suffix at the same row of kFilterSuffixes, so the column must
// not be longer than that table.
nlohmann::json column(const tuning::FilterColumn& values) {
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t row = 0; row < values.size(); ++row)
    out["Ix" + std::to_string(tuning::kFilterSuffixes[row])] = values[row];
  return out;
}

// Writes the caption and then every row as " Ix<suffix>=<value>" on one line, in row order.
void printColumn(std::ostream& out, const char* caption, const tuning::FilterColumn& values) {
  out << caption << ":";
  for (std::size_t row = 0; row < values.size(); ++row)
    out << " Ix" << tuning::kFilterSuffixes[row] << "=" << values[row];
  out << "\n";
}

// The window's fields from the command line; false (error set) for a setting the chosen filter lacks.
bool fillFields(CommandContext& context, tuning::FilterSetup& setup, tuning::FilterKind kind) {
  bool ok = true;
  if (kind == tuning::FilterKind::LowPass) {
    // Any notch setting that is present at all is refused for the low-pass filter, even one given
    // with an empty value.
    for (const char* other :
         {"resonance", "auto", "zero-frequency", "zero-damping", "pole-frequency", "pole-damping"}) {
      if (context.options.settings.count(other)) {
        context.error = std::string("--") + other + " belongs to the notch filter";
        return false;
      }
    }
    // With no --order the filter is first order; only the exact texts "1" and "2" are taken.
    const std::string order = context.setting("order", "1");
    if (order != "1" && order != "2") {
      context.error = "--order takes 1 or 2";
      return false;
    }
    setup.lowPass().secondOrder = order == "2";
    // With no --cutoff the cutoff already held by the setup stays.
    setup.lowPass().cutoff = context.setting("cutoff", setup.lowPass().cutoff);
    return true;
  }
  for (const char* other : {"order", "cutoff"}) {
    if (context.options.settings.count(other)) {
      context.error = std::string("--") + other + " belongs to the low-pass filter";
      return false;
    }
  }
  tuning::NotchFields& notch = setup.notch();
  notch.resonance = context.setting("resonance", notch.resonance);
  // context.flag clears ok on text other than yes or no, and the error is set only after that
  // check.
  notch.automatic = context.flag("auto", ok);
  if (!ok) {
    context.error = "--auto takes yes or no";
    return false;
  }
  // The four notch fields are taken as given, and design() judges them later.
  notch.zeroFrequency = context.setting("zero-frequency");
  notch.zeroDamping = context.setting("zero-damping");
  notch.poleFrequency = context.setting("pole-frequency");
  notch.poleDamping = context.setting("pole-damping");
  return true;
}
}  // namespace

ExitStatus runFilter(CommandContext& context) {
  bool ok = true;
  // Both flags share one ok, so a bad value in either gives the same message.
  const bool apply = context.flag("apply", ok);
  const bool remove = context.flag("remove", ok);
  if (!ok) {
    context.error = "--apply and --remove take yes or no";
    return ExitStatus::BadInput;
  }
  // Either window removes whatever filter is in place.
  const std::string kindText = context.setting("kind", remove ? "low-pass" : "");
  // Without --remove there is no default, so an absent --kind is refused here.
  if (kindText != "low-pass" && kindText != "notch") {
    context.error = "--kind must be low-pass or notch";
    return ExitStatus::BadInput;
  }
  const auto kind = kindText == "notch" ? tuning::FilterKind::Notch : tuning::FilterKind::LowPass;
  // This check comes after the kind is read, so a bad --kind is reported first.
  if (apply && remove) {
    context.error = "--apply and --remove exclude each other";
    return ExitStatus::BadInput;
  }
  link::ControllerLink& link = *context.link;

  if (!remove) {
    // The window's checks of its fields, first on a link without a device: refused entries send nothing.
    link::ControllerLink offline(link.driver(), link.dialogs(), link.waiter());
    // The offline setup checks against the same motor that the real link will write.
    offline.SetCurrentMotor(link.CurrentMotor());
    tuning::FilterSetup check(offline, kind);
    if (!fillFields(context, check, kind)) return ExitStatus::BadInput;
    // design(false) runs the window's checks and design without writing, so a refusal here leaves
    // the controller untouched.
    if (!check.design(false)) {
      context.error = "the filter's entries were refused";
      return ExitStatus::BadInput;
    }
  }

  tuning::FilterSetup setup(link, kind);
  // On the write path these fields have already passed the offline check, so its return value is
  // not needed.
  fillFields(context, setup, kind);
  setup.activate();
  context.results["title"] = setup.title();
  // This snapshot is taken before removal or design, and record() compares the setup's actual
  // column against it.
  const tuning::FilterColumn before = setup.actual();
  // A filter written or removed is a gain set of the session's history.
  auto record = [&] {
    // Nothing is recorded without a history or when the actual column is unchanged, for example
    // when a removal finds no filter.
    if (context.history == nullptr || setup.actual() == before) return;
    history::GainSetRecord set;
    set.origin = tuning::gain_origin::kFilter;
    for (std::size_t row = 0; row < tuning::kFilterRows; ++row) {
      set.before[tuning::kFilterSuffixes[row]] = before[row];
      set.gains[tuning::kFilterSuffixes[row]] = setup.actual()[row];
    }
    context.history->addGainSet(link.CurrentMotor(), std::move(set));
  };
  // Removal reports the column before and after and writes no new design.
  if (remove) {
    context.results["before"] = column(before);
    setup.removeFilter();
    record();
    context.results["actual"] = column(setup.actual());
    context.results["removed"] = true;
    printColumn(context.out, "Actual", setup.actual());
    return ExitStatus::Done;
  }
  // While the filter buttons are disabled a filter is already in place, and a new design would
  // stack on it.
  if (!setup.filterButtonsEnabled()) {
    context.results["actual"] = column(setup.actual());
    context.error = "a filter is in place: remove it first (--remove yes)";
    return ExitStatus::Failure;
  }
  // design(apply) writes only when --apply yes; otherwise it just proposes the coefficients.
  if (!setup.design(apply)) {
    context.error = "the filter's entries were refused";
    return ExitStatus::BadInput;
  }
  // A proposal alone changes nothing, so it goes into no history.
  if (apply) record();
  const auto& c = setup.coefficients();
  context.results["coefficients"] = {{"kp", c.kp}, {"n1", c.n1}, {"n2", c.n2}, {"d1", c.d1}, {"d2", c.d2}};
  context.results["proposed"] = column(setup.proposed());
  context.results["actual"] = column(setup.actual());
  context.results["applied"] = apply;
  if (kind == tuning::FilterKind::Notch) {
    const auto& n = setup.notch();
    context.results["notch"] = {{"zero_frequency_hz", n.zeroFrequency},
                                {"zero_damping", n.zeroDamping},
                                {"pole_frequency_hz", n.poleFrequency},
                                {"pole_damping", n.poleDamping}};
  }
  printColumn(context.out, "Proposed", setup.proposed());
  printColumn(context.out, "Actual", setup.actual());
  if (!apply) context.out << "Nothing written (--apply yes writes the proposed filter).\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
