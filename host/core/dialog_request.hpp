// The page's message dialog request ("plugin:dialog|message"), decoded and checked before the
// host shows anything: what the page may say in a dialog and how.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora {

struct DialogRequest {
  std::string message;
  bool ask = false;  // "OkCancel": a question with two buttons, not a notice with one
  // As the page names them; empty where it does not, and the host's own are used.
  std::string title;
  std::string ok_label;
  std::string cancel_label;
};

struct DecodedDialogRequest {
  std::optional<DialogRequest> value;
  std::string error;
};

// {"message": text, "buttons"?: "Ok" | "OkCancel", "title"?: text, "okLabel"?: text, "cancelLabel"?: text}.
// A title or label is one line of at most kMaxDialogLabelBytes, not blank; "cancelLabel" only
// where there is a Cancel button. Anything else is refused with the argument's error.
DecodedDialogRequest decode_dialog_request(const nlohmann::json& args);

inline constexpr std::size_t kMaxDialogLabelBytes = 200;

// A label as the toolkit shows it on a button: the page's underscores shown as written, its
// first letter the button's access key.
std::string button_label_of(std::string_view label);

}  // namespace velmora
