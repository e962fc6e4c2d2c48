/*
 * Checks how preference questions travel a chain of consultants and what the key catalogue holds.
 * The fixture links three: nearest_ hands on to link_, which hands on to end_. A pair of type and
 * key that none of them answers must end in one debug message, which the tests read from the list
 * that DebugMessagesKept collects.
 */
#include "D3Consultant.h"
#include "D3Prefs.h"

#include "DebugMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Stands where the model will: answers the up vector and stores the walk speed, passing the
// rest on as the model does.
class AnsweringConsultant : public D3Consultant {
 public:
  using D3Consultant::D3Consultant;
  float walkSpeed = 0.0f;
  // Tells a store of 0 from no store at all, which walkSpeed alone cannot.
  int stores = 0;

  void GetPref(TD3PrefType type, TD3Pref key, void* value) override {
    // Type and key must both match: kD3PrefUp asked as a float goes on to the base class, so a
    // caller's smaller buffer never receives three floats.
    if (type == kD3PrefTypeVector && key == kD3PrefUp) {
      const float up[3] = {0, 1, 0};
      std::memcpy(value, up, sizeof up);
      return;
    }
    D3Consultant::GetPref(type, key, value);
  }
  void SetPref(TD3PrefType type, TD3Pref key, const void* value) override {
    if (type == kD3PrefTypeFloat && key == kD3PrefWalkSpeed) {
      std::memcpy(&walkSpeed, value, sizeof walkSpeed);
      ++stores;
      return;
    }
    D3Consultant::SetPref(type, key, value);
  }
};

class ConsultantTest : public ::testing::Test {
 protected:
  std::vector<std::string>& messages = vltest::DebugMessagesKept::Messages();

  // Members are built in this order, so each consultant exists before the next one takes its
  // address.
  AnsweringConsultant end_;           // ends the chain, as the model does
  D3Consultant link_{&end_};          // a link that only passes questions on
  AnsweringConsultant nearest_{&link_};

 private:
  vltest::DebugMessagesKept kept_;
};

const char kUnrecognised[] = "CODE ERROR: Unrecognized TD3Pref.";

TEST_F(ConsultantTest, QuestionsTravelTheChainUntilAnswered) {
  float up[3] = {9, 9, 9};
  link_.GetPref(kD3PrefTypeVector, kD3PrefUp, up);
  EXPECT_EQ(up[1], 1.0f);
  const float speed = 2.5f;
  link_.SetPref(kD3PrefTypeFloat, kD3PrefWalkSpeed, &speed);
  EXPECT_EQ(end_.walkSpeed, 2.5f);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConsultantTest, UnrecognisedQuestionsEndInTheProgrammerMessage) {
  struct Case {
    const char* what;
    bool set;
    TD3PrefType type;
    TD3Pref key;
  };
  const Case cases[] = {
      {"key 45 asked with type 3", false, kD3PrefTypeFloat, kD3PrefUp},
      {"key 37, not defined", false, kD3PrefTypeFloat, TD3Pref(37)},
      {"set of a key nobody stores", true, kD3PrefTypeVector, kD3PrefUp},
      {"set of a known key with another type", true, kD3PrefTypeLong, kD3PrefWalkSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    unsigned char value[64];
    // The pattern makes a stray write to an unanswered value show up below.
    std::memset(value, 0xA5, sizeof value);
    if (c.set)
      nearest_.SetPref(c.type, c.key, value);
    else
      nearest_.GetPref(c.type, c.key, value);
    // Comparing the whole list proves one message for the chain, not one from each link.
    EXPECT_EQ(messages, std::vector<std::string>{kUnrecognised});
    for (unsigned char byte : value) ASSERT_EQ(byte, 0xA5);  // value untouched
    EXPECT_EQ(nearest_.stores + end_.stores, 0);
  }
}

TEST(PrefCatalogue, EveryKeyButThirtySevenHasExactlyOneType) {
  const std::set<int> validTypes = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
  std::set<int> keys;
  for (const D3PrefRow& row : kD3PrefCatalogue) {
    EXPECT_TRUE(keys.insert(row.key).second) << "key " << row.key << " twice";
    EXPECT_TRUE(validTypes.count(row.type)) << "key " << row.key;
  }
  // Keys 0 to 76 are 77 numbers; without 37 they are 76. Size, both ends and the missing 37
  // together rule out another gap.
  EXPECT_EQ(keys.size(), 76u);
  EXPECT_EQ(*keys.begin(), 0);
  EXPECT_EQ(*keys.rbegin(), 76);
  EXPECT_FALSE(keys.count(37));
  EXPECT_TRUE(D3IsPrefQuestion(kD3PrefTypeVector, kD3PrefUp));
  EXPECT_FALSE(D3IsPrefQuestion(kD3PrefTypeFloat, kD3PrefUp));
  EXPECT_EQ(D3FindPref(37), nullptr);
  EXPECT_EQ(D3FindPref(kD3PrefAngleFormat)->type, kD3PrefTypeFormat);
}

}  // namespace
