/*
 * Feeds JSON arguments of the message command to decode_dialog_request and compares the exact
 * error text or each decoded field. The cases cover texts in two languages, absent or null texts,
 * the 200-byte bound on a label, control characters, blank texts, wrong JSON types, a Cancel label
 * on a dialog without Cancel, an unknown button set and a missing message. A second test checks
 * how button_label_of marks a page label's access key.
 */
#include <gtest/gtest.h>

#include "core/dialog_request.hpp"

namespace velmora {
namespace {

TEST(DialogRequest, TakesTheTitleAndButtonTextsThePageGivesAndRefusesAnyOther) {
  // 201 bytes, one past the 200 the title may hold; the 200-byte case just below passes.
  const std::string long_label(201, 'a');
  struct Case {
    std::string args;
    const char* error;  // empty when decoded
    // Compared field by field, and only when no error is expected. In these cases ask is true only
    // for buttons "OkCancel".
    DialogRequest decoded;
  };
  const Case cases[] = {
      {R"({"message":"Send an SOS?","buttons":"OkCancel","title":"Emergency SOS","okLabel":"Send SOS","cancelLabel":"Don't send"})",
       "", {"Send an SOS?", true, "Emergency SOS", "Send SOS", "Don't send"}},
      {R"({"message":"Tuma SOS?","buttons":"OkCancel","title":"SOS ya dharura","okLabel":"Tuma SOS","cancelLabel":"Usitume"})",
       "", {"Tuma SOS?", true, "SOS ya dharura", "Tuma SOS", "Usitume"}},
      // Without texts, or with null ones, the host's own are used.
      {R"({"message":"m"})", "", {"m", false, "", "", ""}},
      {R"({"message":"m","buttons":null,"title":null,"okLabel":null})", "", {"m", false, "", "", ""}},
      {R"({"message":"m","buttons":"Ok","okLabel":"Close"})", "", {"m", false, "", "Close", ""}},
      {R"({"message":"m","buttons":"OkCancel","title":")" + std::string(200, 'a') + R"("})", "",
       {"m", true, std::string(200, 'a'), "", ""}},
      {R"({"message":"m","buttons":"OkCancel","title":")" + long_label + R"("})",
       "invalid args `title` for command `message`: longer than 200 bytes", {}},
      {R"({"message":"m","buttons":"OkCancel","okLabel":"Send\nnow"})",
       "invalid args `okLabel` for command `message`: a line break or control character", {}},
      {R"({"message":"m","buttons":"OkCancel","okLabel":"a\u0000"})",
       "invalid args `okLabel` for command `message`: a line break or control character", {}},
      {R"({"message":"m","buttons":"OkCancel","cancelLabel":""})", "invalid args `cancelLabel` for command `message`: blank", {}},
      {R"({"message":"m","buttons":"OkCancel","title":"   "})", "invalid args `title` for command `message`: blank", {}},
      {R"({"message":"m","buttons":"OkCancel","okLabel":1})",
       "invalid args `okLabel` for command `message`: invalid type: integer `1`, expected a string", {}},
      {R"({"message":"m","buttons":"OkCancel","title":{"text":"t"}})",
       "invalid args `title` for command `message`: invalid type: map, expected a string", {}},
      {R"({"message":"m","cancelLabel":"No"})",
       "invalid args `cancelLabel` for command `message`: a dialog without a Cancel button", {}},
      {R"({"message":"m","buttons":"YesNo"})", R"(invalid args `buttons` for command `message`: expected "OkCancel" or "Ok")", {}},
      {R"({"buttons":"OkCancel"})",
       "invalid args `message` for command `message`: command message missing required key message", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    DecodedDialogRequest result = decode_dialog_request(nlohmann::json::parse(c.args));
    EXPECT_EQ(result.error, c.error);
    // A value and an error never come together: the value is present exactly when the error is
    // empty.
    ASSERT_EQ(result.value.has_value(), std::string(c.error).empty());
    if (!result.value) continue;
    EXPECT_EQ(result.value->message, c.decoded.message);
    EXPECT_EQ(result.value->ask, c.decoded.ask);
    EXPECT_EQ(result.value->title, c.decoded.title);
    EXPECT_EQ(result.value->ok_label, c.decoded.ok_label);
    EXPECT_EQ(result.value->cancel_label, c.decoded.cancel_label);
  }
}

// The result starts with one underscore, which makes the first letter the access key. Each
// underscore of the page's own text is doubled so it shows as itself: "_" becomes "_" plus "__",
// three in all.
TEST(DialogRequest, APageLabelShowsItsUnderscoresAndGetsItsFirstLetterAsAccessKey) {
  EXPECT_EQ(button_label_of("Send SOS"), "_Send SOS");
  EXPECT_EQ(button_label_of("snake_case"), "_snake__case");
  EXPECT_EQ(button_label_of("_"), "___");
}

}  // namespace
}  // namespace velmora
