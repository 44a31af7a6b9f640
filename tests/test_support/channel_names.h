// The names by which a test finds the command channel of a launcher built
// for tests: a message-only window of class kChannelClass whose title is
// kChannelTitlePrefix followed by the launcher's process id in decimal.
#ifndef TESTS_TEST_SUPPORT_CHANNEL_NAMES_H_
#define TESTS_TEST_SUPPORT_CHANNEL_NAMES_H_

namespace testing_support {

constexpr wchar_t kChannelClass[] = L"QuorvelTestChannel";
constexpr wchar_t kChannelTitlePrefix[] = L"channel ";

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_CHANNEL_NAMES_H_
