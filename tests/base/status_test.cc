/*
 * Checks base::Status, a code with a message and an optional subject, and base::StatusOr, which
 * holds either a value or a failed status.
 */
#include "base/util/status.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(StatusTest, SuccessAndFailure) {
  const base::Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok, base::Status::Ok());
  EXPECT_EQ(ok.ToString(), "ok");

  // Code 0 is still a failure when the status says so: some failures have no
  // number to show.
  struct Case {
    base::Status status;
    std::string text;
  } cases[] = {
      {base::Status(0, "no code"), "0: no code"},
      {base::Status(-3, "unreadable", "patchs/a.bin"), "-3: unreadable (patchs/a.bin)"},
      {base::Status(404, ""), "404: "},
  };
  // ToString gives "code: message", with " (subject)" added only when a subject is set.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.text;
    EXPECT_NE(c.status, ok) << c.text;
    EXPECT_EQ(c.status.ToString(), c.text);
  }
  // Equality compares code, message and subject, so a difference in any one makes two statuses
  // unequal.
  EXPECT_NE(base::Status(1, "a"), base::Status(2, "a"));
  EXPECT_NE(base::Status(1, "a"), base::Status(1, "b"));
  EXPECT_NE(base::Status(1, "a", "x"), base::Status(1, "a"));
}

TEST(StatusTest, AboutKeepsTheFailureAndNamesItsSubject) {
  const base::Status failed(7, "write failed");
  // About returns a copy carrying the subject; the original keeps its empty one.
  const base::Status about = failed.About("game/data.pak");
  EXPECT_EQ(about.code(), 7);
  EXPECT_EQ(about.message(), "write failed");
  EXPECT_EQ(about.subject(), "game/data.pak");
  EXPECT_TRUE(failed.subject().empty());
}

TEST(StatusOrTest, HoldsTheValueOrTheFailure) {
  base::StatusOr<std::vector<int>> value(std::vector<int>{1, 2, 3});
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value().size(), 3u);
  std::vector<int> moved = std::move(value).value();
  EXPECT_EQ(moved, (std::vector<int>{1, 2, 3}));

  base::StatusOr<std::vector<int>> failed(base::Status(-1, "corrupt"));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status(), base::Status(-1, "corrupt"));
}

}  // namespace
