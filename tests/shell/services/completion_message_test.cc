#include "shell/services/completion_message.h"

#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "support/case_names.h"
#include "support/shell_doubles.h"

namespace zorella {
namespace {

using test_support::LabelName;
using test_support::RecordingMessageBoxes;

struct CompletionCase {
  const char* label;
  int start_file_number;
  const char* output_folder;
  const char* target_path;
  const char* text;
};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, NamesTheFileReallyWritten) {
  const CompletionCase& c = GetParam();
  RecordingMessageBoxes boxes;
  got(boxes, c.start_file_number, c.output_folder, c.target_path);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Зорелла-1 - Ура!");
  EXPECT_EQ(boxes.boxes[0].text, c.text) << c.label;
  EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Completion,
    ::testing::Values(CompletionCase{"the proposal", 3, "/home/u/Pics", "/home/u/Pics/Phone_3.GIF",
                                     "Файл  готов!  Его  имя:   \"Phone_3.GIF\"\r\n"
                                     "Местонахождение:   /home/u/Pics"},
                      CompletionCase{"the proposal in the root", 12, "/", "/Phone_12.GIF",
                                     "Файл  готов!  Его  имя:   \"Phone_12.GIF\"\r\n"
                                     "Местонахождение:   /"},
                      CompletionCase{"a typed name in the output folder", 3, "/home/u/Pics",
                                     "/home/u/Pics/Мой фон.gif",
                                     "Файл  готов!  Его  имя:   \"Мой фон.gif\"\r\n"
                                     "Местонахождение:   /home/u/Pics"},
                      CompletionCase{"a typed path elsewhere", 1, "/home/u/Pics",
                                     "/tmp/other/Phone_1.GIF",
                                     "Файл  готов!  Его  имя:   \"Phone_1.GIF\"\r\n"
                                     "Местонахождение:   /tmp/other"},
                      CompletionCase{"the folder changed during the run", 4, "/home/u/New",
                                     "/home/u/Pics/Phone_4.GIF",
                                     "Файл  готов!  Его  имя:   \"Phone_4.GIF\"\r\n"
                                     "Местонахождение:   /home/u/Pics"}),
    LabelName<CompletionCase>);

TEST(Completion, ARelativeTypedPathNamesTheFolderItWasWrittenIn) {
  const CompletionMessage message = CompletionMessageFor(1, "/home/u/Pics", "x.gif");
  EXPECT_EQ(message.text, "Файл  готов!  Его  имя:   \"x.gif\"\r\nМестонахождение:   " +
                              QDir::currentPath().toStdString());
}

}  // namespace
}  // namespace zorella
