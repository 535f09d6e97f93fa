#include "generation/run_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/run_messages.h"
#include "support/case_names.h"

namespace zorella {
namespace {

constexpr const char* kMany = "Количество картинок не должно превышать 100.";
constexpr const char* kFew = "Количество картинок должно быть не меньше, чем одна.";
constexpr const char* kLarge = "Ширина и высота картинок не должны привышать 1000 пикселей.";
constexpr const char* kSmall = "Ширина и высота картинок должны быть не меньше, чем 10 пикселей.";

struct CheckCase {
  const char* label;
  const char* count;
  const char* size;
  const char* message;  // nullptr: the run starts
  int picture_count = 0;
  int picture_size = 0;
};

class CheckRunInputTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckRunInputTest, RefusesInOrderOrSettles) {
  const CheckCase& c = GetParam();
  const auto result = CheckRunInput(c.count, c.size);
  if (c.message != nullptr) {
    const auto* problem = std::get_if<RunProblem>(&result);
    ASSERT_NE(problem, nullptr) << c.count << " / " << c.size;
    const RunMessage shown = MessageFor(*problem);
    const RunMessage* message = &shown;
    EXPECT_EQ(message->title, "Ошибочка");
    EXPECT_EQ(message->text, c.message);
    return;
  }
  const auto* settings = std::get_if<RunSettings>(&result);
  ASSERT_NE(settings, nullptr) << c.count << " / " << c.size << ": "
                               << MessageFor(std::get<RunProblem>(result)).text;
  EXPECT_EQ(settings->picture_count, c.picture_count);
  EXPECT_EQ(settings->picture_size, c.picture_size);
  EXPECT_EQ(settings->geometry, PictureGeometry::Square(c.picture_size));
  EXPECT_EQ(settings->frame_delay, FrameDelay(c.picture_count));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckRunInputTest,
    ::testing::Values(
        // The count is checked first, above then below; the size is then
        // checked above then below.
        CheckCase{"count zero", "0", "100", kFew}, CheckCase{"count below zero", "-3", "100", kFew},
        CheckCase{"count of letters", "abc", "100", kFew},
        CheckCase{"count empty", "", "100", kFew},
        CheckCase{"count below one", "0.99", "100", kFew},
        CheckCase{"count below every double", "-1e400", "100", kFew},
        CheckCase{"count 101", "101", "100", kMany},
        CheckCase{"count above every double", "1e400", "100", kMany},
        CheckCase{"too many before too small", "150", "5", kMany},
        CheckCase{"too few before too large", "0", "5000", kFew},
        CheckCase{"size 9", "1", "9", kSmall}, CheckCase{"size 1001", "1", "1001", kLarge},
        CheckCase{"size empty", "1", "", kSmall}, CheckCase{"size below ten", "1", "9.99", kSmall},
        CheckCase{"size above every double", "1", "1e400", kLarge},
        CheckCase{"size below every double", "1", "-1e400", kSmall},
        CheckCase{"size rounded down to 1000", "100", "1000.5", nullptr, 100, 1000},
        // Accepted values, rounded down.
        CheckCase{"count rounded down", "2.9", "100", nullptr, 2, 100},
        CheckCase{"smallest", "1", "10", nullptr, 1, 10},
        CheckCase{"largest size", "1", "1000", nullptr, 1, 1000},
        CheckCase{"count rounded down to 100", "100.7", "10", nullptr, 100, 10},
        CheckCase{"size rounded down", "1", "256.7", nullptr, 1, 256},
        CheckCase{"blanks inside", " 4 ", "1 2 8", nullptr, 4, 128},
        CheckCase{"hex", "&H0A", "&H3E8", nullptr, 10, 1000},
        CheckCase{"size 255", "1", "255", nullptr, 1, 255},
        CheckCase{"size 257", "1", "257", nullptr, 1, 257},
        CheckCase{"size 512", "3", "512", nullptr, 3, 512}),
    test_support::LabelName<CheckCase>);

// The sides everything that makes the picture reads (the descriptors'
// bytes of them are the picture's tests').
TEST(RunSettingsTest, SquareSides) {
  for (const int size : {10, 255, 256, 1000}) {
    EXPECT_EQ(MakeRunSettings(1, size).geometry, PictureGeometry::Square(size)) << size;
  }
}

TEST(FrameDelayTest, Table) {
  const struct {
    int count;
    int delay;
  } table[] = {{1, 50},  {2, 50}, {3, 50}, {4, 37}, {5, 30}, {6, 25}, {7, 21},
               {10, 15}, {29, 5}, {30, 5}, {31, 5}, {64, 5}, {100, 5}};
  for (const auto& row : table) EXPECT_EQ(FrameDelay(row.count), row.delay) << row.count;
}

TEST(RunMessagesTest, Texts) {
  EXPECT_EQ(MessageFor({RunProblemKind::kExistingFile, "/home/u/Phone_3.GIF", {}}),
            (RunMessage{"Ошибка", "В этой папке уже есть такой файл :\r\n/home/u/Phone_3.GIF."}));
  EXPECT_EQ(MessageFor({RunProblemKind::kStopped, {}, {}}),
            (RunMessage{"Операция прервана", "Процесс был прерван.\r\nСохранение не произошло."}));
  EXPECT_EQ(
      MessageFor({RunProblemKind::kClosed, {}, {}}),
      (RunMessage{"Выход из программы", "Процесс не был завершён.\r\nСохранение не произошло."}));
}

}  // namespace
}  // namespace zorella
