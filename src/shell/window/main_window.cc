#include "shell/window/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "generation/number_reader.h"
#include "music/instrument_rotation.h"
#include "platform/next_free_name.h"
#include "shared/limits.h"
#include "shared/project_info.h"
#include "shell/services/completion_message.h"
#include "shell/services/preview_page.h"
#include "shell/services/shell_programm.h"
#include "shell/services/window_settings.h"
#include "shell/window/caption_fit.h"
#include "shell/window/progress_bitmap.h"
#include "shell/window/window_texts.h"

namespace zorella {
namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }

// The drive list to screen readers: named by its label, its value the drive
// shown (Qt's own combo box is named by its value alone on Linux).
class DriveListAccessible final : public QAccessibleWidget {
 public:
  explicit DriveListAccessible(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<QComboBox*>(widget())->currentText();
    return QAccessibleWidget::text(kind);
  }
};

// The main window is a frame to screen readers (a plain widget would be a
// filler), named by its caption; the drive list as above.
QAccessibleInterface* WindowAccessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(MainWindow::staticMetaObject.className())) {
    auto* window = qobject_cast<QWidget*>(object);
    return window != nullptr && window->isWindow()
               ? new QAccessibleWidget(window, QAccessible::Window)
               : nullptr;
  }
  if (class_name == QLatin1String(DriveCombo::staticMetaObject.className())) {
    return new DriveListAccessible(static_cast<QComboBox*>(object));
  }
  return nullptr;
}

// The window's default font and the larger one of the two number fields and
// their labels.
constexpr double kDefaultPointSize = 8.25;
constexpr double kFieldPointSize = 9.75;

QFont SansSerif(double point_size) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // The captions were laid out for a narrow sans-serif face; a condensed one
  // keeps them inside their controls.
  font.setStretch(QFont::SemiCondensed);
  font.setPointSizeF(point_size);
  return font;
}

// The frame of a picture box around its picture.
constexpr int kPictureBorder = 2;

// Command1's own colours: idle, and the blink that alternates with the
// system's tooltip background during a run.
constexpr QRgb kIdleButtonColour = qRgb(255, 255, 238);
constexpr QRgb kBlinkButtonColour = qRgb(187, 255, 255);

// Command4 on the program screen ("Выход"), in twips; the About screen
// moves it ("Отмена").
constexpr int kCommand4Left = 7200;
constexpr int kCommand4Top = 2880;
constexpr int kCommand4Width = 735;
constexpr int kCommand4Height = 375;
constexpr int kCommand4AboutLeft = 4560;
constexpr int kCommand4AboutTop = 3360;

// The remembered size at start-up when the size field holds no number a
// single-precision value can hold: the size of a first start.
constexpr float kFirstStartSize = 200;

// The number in the size field as a single-precision size; none when the
// field holds no number, or one beyond the single-precision range.
std::optional<float> SizeNumber(const std::string& text) {
  const std::optional<double> value = ReadLeadingNumber(text);
  if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

std::string SizeText(float size) {
  if (size == 0) size = 0;  // negative zero is written "0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, size, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

MainWindow::MainWindow(const WindowServices& services, QWidget* parent)
    : QWidget(parent),
      settings_(services.settings),
      boxes_(services.boxes),
      opener_(services.opener),
      midi_(services.midi),
      file_search_(services.file_search),
      screens_(services.screens),
      drive_access_(services.drive_access),
      drives_(services.drives),
      default_folder_(services.default_folder),
      working_folder_(services.working_folder),
      end_program_(services.end_program),
      window_placement_(services.window_placement),
      processes_(services.processes != nullptr ? *services.processes : spawn_),
      environment_(services.environment ? services.environment : ProcessEnvironmentLookup()),
      player_(services.midi, song_) {
  if (!end_program_) end_program_ = [] { QCoreApplication::exit(0); };
  static const bool accessible_installed = [] {
    QAccessible::installFactory(&WindowAccessible);
    return true;
  }();
  (void)accessible_installed;
  for (int k = 0; k < kProgressBitmapCount; ++k) {
    progress_pixmaps_[k] = QPixmap::fromImage(ProgressBitmap(k));
  }
  BuildControls();
  SetTabOrder();
  Command1->setFocus();  // the first of the tab order has the focus when the window shows

  path_field_ = std::make_unique<LineEditPathField>(*Text3);
  naming_ = std::make_unique<OutputNaming>(*Drive1, *Dir1, *File1, *path_field_, file_search_,
                                           drive_access_);
  if (services.files != nullptr) {
    run_ = std::make_unique<GenerationRun>(*this, services.random, *services.files);
  } else {
    run_ = std::make_unique<GenerationRun>(*this, services.random);
  }

  Drive1->set_on_change([this] { naming_->Drive1_Change(); });
  Dir1->set_on_change([this] { naming_->Dir1_Change(); });
  connect(File1, &QListWidget::itemClicked, this, [this] { naming_->File1_Click(); });
  connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });
  File1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(File1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { File1_ContextMenu(pos); });
  // Enter on an entry: as a click on it and then a double click.
  connect(File1, &PictureFileList::entered, this, [this] {
    naming_->File1_Click();
    File1_DblClick();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
  connect(Check2, &QCheckBox::clicked, this, [this] { Check2_Click(); });
  connect(Label10, &ClickableLabel::clicked, this, [this] { Label10_Click(); });
  connect(Label15, &ClickableLabel::clicked, this, [this] { Label15_Click(); });
  Text2->installEventFilter(this);

  timer1_.setInterval(1000);
  connect(&timer1_, &QTimer::timeout, this, [this] { run_->Timer1_Timer(); });
  // A coarse timer would snap the steps to 150 ms.
  timer3_.setTimerType(Qt::PreciseTimer);
  timer3_.setInterval(kStepIntervalMs);
  connect(&timer3_, &QTimer::timeout, this, [this] { Timer3_Timer(); });

  // The desktop session ending closes the window like its close box, without
  // asking anything; the application quitting by other means still stores
  // the settings.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { close(); });
  }
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          [this] { Form_Unload(); });

  Form_Load();
}

MainWindow::~MainWindow() { player_.CloseDevice(); }

int MainWindow::Px(int twips) const { return TwipsToPixels(twips, screens_.LogicalDpi()); }

template <typename Widget>
Widget* MainWindow::Make(const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(this);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
  return widget;
}

void MainWindow::BuildControls() {
  setFont(SansSerif(kDefaultPointSize));
  setFixedSize(Px(kClientWidthTwips), Px(kClientHeightTwips));
  setWindowTitle(Q(kWindowCaption));

  // The frames first, so that they lie under the controls they surround.
  for (auto [shape, name, top, height] :
       {std::tuple{&Shape1, "Shape1", 120, 615}, std::tuple{&Shape2, "Shape2", 840, 615},
        std::tuple{&Shape3, "Shape3", 1560, 1095}}) {
    *shape = Make<QFrame>(name, 120, top, 3255, height);
    (*shape)->setFrameStyle(QFrame::Box | QFrame::Plain);
    (*shape)->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  const QFont field_font = SansSerif(kFieldPointSize);
  Label2 = Make<QLabel>("Label2", 360, 360, 2295, 255);
  Label2->setText(QStringLiteral("Количество картинок"));
  Label2->setFont(field_font);
  Text1 = Make<QLineEdit>("Text1", 2640, 240, 615, 375);
  Text1->setFont(field_font);
  Label1 = Make<QLabel>("Label1", 960, 960, 855, 255);
  Label1->setText(QStringLiteral("Размер"));
  Label1->setFont(field_font);
  Text2 = Make<QLineEdit>("Text2", 2640, 960, 615, 375);
  Text2->setFont(field_font);
  Label3 = Make<QLabel>("Label3", 240, 1200, 2535, 255);
  Label3->setText(QStringLiteral("(ширина и высота в пикселях)"));

  Check2 = Make<QCheckBox>("Check2", 240, 1680, 2775, 300);
  Check2->setText(QStringLiteral("Мобильный размер 128 x 128"));
  Check1 = Make<QCheckBox>("Check1", 240, 1920, 3015, 375);
  Check1->setText(QStringLiteral("Фон типа \"персидский ковёр\""));
  Check4 = Make<QCheckBox>("Check4", 240, 2280, 2775, 345);
  Check4->setText(QStringLiteral("Повторить предыдущий рисунок"));
  Check4->setEnabled(false);  // until the first press of Command1

  SliderAnv1 = Make<QSlider>("SliderAnv1", 120, 2760, 1575, 255);
  SliderAnv1->setOrientation(Qt::Horizontal);
  SliderAnv1->setRange(kMinBrightness, kMaxBrightness);
  SliderAnv2 = Make<QSlider>("SliderAnv2", 1800, 2760, 1575, 255);
  SliderAnv2->setOrientation(Qt::Horizontal);
  SliderAnv2->setRange(kMinContrast, kMaxContrast);
  yarkost = Make<QLabel>("yarkost", 600, 3000, 855, 255);
  yarkost->setText(QStringLiteral("Яркость"));
  kontrast = Make<QLabel>("kontrast", 2040, 3000, 1215, 255);
  kontrast->setText(QStringLiteral("Контрастность"));

  Command1 = Make<CaptionButton>("Command1", 360, 3240, 2775, 615);
  SetStartCaption(kStartCaption);
  SetStartColour(StartButtonColour::kIdle);
  Label7 = Make<QLabel>("Label7", 120, 3960, 1215, 255);
  Label9 = Make<QLabel>("Label9", 1320, 3960, 2175, 255);
  // The run changes these texts up to 200 times: each change repaints the
  // label alone, not the window beneath it.
  for (QLabel* label : {Label7, Label9}) {
    label->setAutoFillBackground(true);
    // Their place is fixed: a new text does not ask the window to lay out
    // again (an event posted at every change of the percentage).
    label->setFixedSize(label->size());
  }

  Label4 = Make<QLabel>("Label4", 3840, 120, 1815, 255);
  Label4->setText(QStringLiteral("Место сохранения :"));
  Drive1 = Make<DriveCombo>("Drive1", 3480, 360, 2175, 315);
  Drive1->SetDrives(drives_);
  Dir1 = Make<FolderTree>("Dir1", 3480, 840, 2175, 1665);
  Dir1->SetDrives(drives_);
  File1 = Make<PictureFileList>("File1", 5760, 840, 2175, 1845);
  Label5 = Make<QLabel>("Label5", 3480, 2640, 2295, 255);
  Label5->setText(QStringLiteral("Путь и имя будущего файла :"));
  Text3 = Make<QLineEdit>("Text3", 3480, 2940, 3615, 315);
  Check5 = Make<QCheckBox>("Check5", 3600, 3360, 2895, 195);
  Check5->setText(QStringLiteral("В конце открыть для просмотра"));

  // The progress bars show their bitmap pixel for pixel inside a sunken
  // frame; Picture1 sizes itself to its picture.
  Picture1 = Make<PictureBox>("Picture1", 3600, 3600, 4335, 255);
  Picture2 = Make<PictureBox>("Picture2", 3600, 3960, 4335, 255);
  for (PictureBox* picture : {Picture1, Picture2}) {
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture->setLineWidth(kPictureBorder);
    picture->setFocusPolicy(Qt::TabFocus);
  }
  Picture1->setFixedSize(kProgressBitmapWidth + 2 * kPictureBorder,
                         kProgressBitmapHeight + 2 * kPictureBorder);

  Command2 = Make<QPushButton>("Command2", 5760, 240, 855, 375);
  Command2->setText(QStringLiteral("Помощь"));
  Command3 = Make<QPushButton>("Command3", 6720, 240, 1215, 375);
  Command3->setText(QStringLiteral("О программе"));
  Command4 =
      Make<QPushButton>("Command4", kCommand4Left, kCommand4Top, kCommand4Width, kCommand4Height);
  Command4->setText(Q(kExitCaption));
  Command7 = Make<QPushButton>("Command7", 2520, 3360, 1815, 375);
  Command7->setText(QStringLiteral("Перейти к программе"));
  Command7->hide();

  // The about text lies on the window's surface under every control; as a
  // label a screen reader finds it.
  about_text_ = new QLabel(this);
  about_text_->setObjectName(QStringLiteral("AboutText"));
  about_text_->setGeometry(rect());
  about_text_->setTextFormat(Qt::PlainText);
  about_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  about_text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  about_text_->lower();
  about_text_->hide();

  Label10 = Make<ClickableLabel>("Label10", 2880, 2040, 2175, 375);
  Label10->setText(Q(kWebAddress));
  Label15 = Make<ClickableLabel>("Label15", 3000, 2400, 2055, 255);
  Label15->setText(Q(kMailAddress));
  for (ClickableLabel* label : {Label10, Label15}) {
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    // An address is never cut off: the label widens to hold it.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    label->hide();
  }

  // Enter on a focused button presses it, as Space does.
  for (QPushButton* button :
       {static_cast<QPushButton*>(Command1), Command2, Command3, Command4, Command7}) {
    button->setAutoDefault(true);
  }
  FitCaptionFonts();
  NameControls();
}

void MainWindow::NameControls() {
  // Each field, slider and list by the label beside it, as a screen reader
  // says it (the label's closing " :" left out).
  const auto name_by = [](QLabel* label, QWidget* control) {
    label->setBuddy(control);
    QString name = label->text();
    if (name.endsWith(QStringLiteral(" :"))) name.chop(2);
    control->setAccessibleName(name);
  };
  name_by(Label2, Text1);
  name_by(Label1, Text2);
  Text2->setAccessibleDescription(Label3->text());
  name_by(Label4, Drive1);
  name_by(Label5, Text3);
  name_by(yarkost, SliderAnv1);
  name_by(kontrast, SliderAnv2);
  // The two lists below the drive list: the folder, as the completion box
  // names it, and its GIF files.
  Dir1->setAccessibleName(QStringLiteral("Местонахождение"));
  File1->setAccessibleName(QStringLiteral("Файлы GIF"));
  // The progress pictures by what they show: the picture being made and the
  // whole file.
  Picture1->setAccessibleName(QStringLiteral("Создаётся картинка"));
  Picture2->setAccessibleName(QStringLiteral("Готово"));
}

void MainWindow::FitCaptionFonts() {
  // Tick boxes no taller than their check box (Check5 is 13 pixels at 96 dpi).
  auto* indicator_style = new FittingIndicatorStyle();
  indicator_style->setParent(this);
  for (QCheckBox* box : {Check1, Check2, Check4, Check5}) box->setStyle(indicator_style);

  // Every caption, and every text a control takes during a run, whole within
  // the control's place, in the font of the table made narrower or smaller
  // only as far as needed at this screen's dots per inch and scale.
  const QFont normal = SansSerif(kDefaultPointSize);
  const QFont field = SansSerif(kFieldPointSize);
  const auto same = [](QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return QStringList{label->text()};
    return QStringList{static_cast<QAbstractButton*>(control)->text()};
  };
  for (QWidget* control : std::initializer_list<QWidget*>{Label1, Label2}) {
    FitCaptions(*control, field, same(control));
  }
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label3, Label4, Label5, yarkost, kontrast, Check1, Check2,
                                       Check4, Check5, Command2, Command3, Command7}) {
    FitCaptions(*control, normal, same(control));
  }
  FitCaptions(*Label7, normal, {Q(std::to_string(100) + std::string(kPercentTextSuffix))});
  FitCaptions(*Label9, normal,
              {Q(std::string(kFrameTextPrefix) + std::to_string(kMaxPictureCount))});
  FitCaptions(*Command1, normal, {Q(kStartCaption), Q(kStopCaption)});
  FitCaptions(*Command4, normal, {Q(kExitCaption), Q(kCancelCaption)});
}

void MainWindow::SetTabOrder() {
  // The maker's addresses last, after the controls of the table's order.
  const std::array<QWidget*, 21> order = {
      Command1, Command2, Command3, Text2,      Check1,     Text1,    Check2,
      Drive1,   Dir1,     File1,    Check4,     Text3,      Command4, Check5,
      Picture1, Picture2, Command7, SliderAnv1, SliderAnv2, Label10,  Label15};
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Start-up, before the window is first shown.
void MainWindow::Form_Load() {
  run_->set_alive(true);

  const WindowSettings stored = ReadStartupSettings(settings_, screens_, default_folder_);
  naming_->RestoreOutputFolder(stored.output_folder);
  Text1->setText(QString::fromStdString(stored.picture_count));
  Text2->setText(QString::fromStdString(stored.picture_size));
  Check2->setChecked(stored.mobile_size);  // not a click: the size field keeps its text
  restored_twips_ = QPoint(stored.left_twips, stored.top_twips);
  restored_pixels_ = QPoint(Px(stored.left_twips), Px(stored.top_twips));
  move(restored_pixels_);
  // The whole window on one screen; its frame is added once it is shown
  // (PlaceWholeFrame).
  move(WholeOnOneScreen(QRect(restored_pixels_, size()), screens_));
  Check5->setChecked(stored.open_at_end);

  remembered_size_ = SizeNumber(stored.picture_size).value_or(kFirstStartSize);

  timer1_.stop();  // the run-active flag is clear until a press of Command1

  naming_->NextFreeName();

  run_->ResetProgress();

  BuildSong(settings_, song_);  // the player starts at step 1, slot 1, silent
  timer3_.stop();

  SliderAnv1->setValue(kDefaultBrightness);
  SliderAnv2->setValue(kDefaultContrast);

  about_ = false;
}

// Shut-down, whenever the window closes; at most once.
void MainWindow::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  run_->set_alive(false);

  WindowSettings values;
  values.output_folder = naming_->output_folder();
  values.picture_count = Text1->text().toStdString();
  values.picture_size = Text2->text().toStdString();
  values.mobile_size = Check2->isChecked();
  // A window that was not moved keeps its stored twips, which whole pixels
  // may not express exactly; so does one the window system placed itself.
  const QPoint twips = !window_placement_ || pos() == restored_pixels_
                           ? restored_twips_
                           : QPoint(PixelsToTwips(pos().x(), screens_.LogicalDpi()),
                                    PixelsToTwips(pos().y(), screens_.LogicalDpi()));
  values.left_twips = twips.x();
  values.top_twips = twips.y();
  values.open_at_end = Check5->isChecked();
  WriteShutdownSettings(settings_, values);

  player_.CloseDevice();
}

void MainWindow::EndAtOnce() {
  Form_Unload();
  run_->DiscardStream();
}

void MainWindow::Command1_Click() {
  ++command1_presses_;
  // Whatever happened since the last yield, the first one of this press
  // looks at the window's events.
  loop_watch_.Forget();
  run_->Command1_Click();
  ReleaseRunDisplay();
  --command1_presses_;
  // The window closed while this press's run was on the stack, but the run
  // did not end the program (it had been stopped first, or was in one of its
  // boxes): the program ends now, after everything the run showed.
  if (command1_presses_ == 0 && end_deferred_ && !run_->ended()) {
    end_deferred_ = false;
    end_program_();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
  // A run still on the stack, even a stopped one still unwinding, ends the
  // program itself after its message, or its press does when it returns.
  if (run_->run_active() || command1_presses_ > 0) {
    end_deferred_ = true;
  } else {
    end_program_();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!frame_placed_) {
    QMetaObject::invokeMethod(
        this, [this] { PlaceWholeFrame(); }, Qt::QueuedConnection);
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!frame_placed_ && isVisible()) PlaceWholeFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!frame_placed_ && isVisible()) PlaceWholeFrame();
}

bool MainWindow::event(QEvent* event) {
  const bool result = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate && !frame_placed_) {
    PlaceWholeFrame();
    frame_placed_ = true;  // the window manager has done its part: the user places it now
  }
  return result;
}

void MainWindow::PlaceWholeFrame() {
  const QRect frame = frameGeometry();
  const QPoint corner = WholeOnOneScreen(frame, screens_);
  if (corner != frame.topLeft()) move(corner);
  // Once the window system has put its frame around the window, the frame is
  // known and placed; later moves are the user's.
  if (frame != geometry()) frame_placed_ = true;
}

void MainWindow::Command2_Click() { info(); }

void MainWindow::info() {
  boxes_.Show(std::string(kHelpTitle), WindowHelpText(), MessageIcon::kInformation);
}

void MainWindow::Command3_Click() {
  setWindowTitle(Q(kAboutWindowCaption));
  about_ = true;
  BuildSong(settings_, song_);
  player_.StartMusic();
  timer3_.start();
  ClearSurface();
  ShowProgramScreen(false);
  Command4->setText(Q(kCancelCaption));
  Command4->move(Px(kCommand4AboutLeft), Px(kCommand4AboutTop));
  QCoreApplication::processEvents();
  // The user may have gone back to the program screen meanwhile; the about
  // text belongs only on the About screen.
  if (!about_) return;
  for (std::string_view line : kAboutLines) Print(Q(line));
}

void MainWindow::Command7_Click() {
  setWindowTitle(Q(kWindowCaption));
  about_ = false;
  ClearSurface();
  player_.CloseDevice();  // Timer3 runs on silently to the end of the tune
  ShowProgramScreen(true);
  Command4->setText(Q(kExitCaption));
  Command4->setGeometry(Px(kCommand4Left), Px(kCommand4Top), Px(kCommand4Width),
                        Command4->height());
}

void MainWindow::Command4_Click() { close(); }

void MainWindow::ShowProgramScreen(bool shown) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           Shape1,   Shape2,   Shape3, Text1,  Label3, Label2,   Label1,     Text2,
           Text3,    Label4,   Label5, Check1, Check2, Check4,   Check5,     Command1,
           Command2, Command3, Drive1, Dir1,   File1,  Picture1, SliderAnv1, SliderAnv2}) {
    control->setVisible(shown);
  }
  Label10->setVisible(!shown);
  Label15->setVisible(!shown);
  Command7->setVisible(!shown);
  // During a run the About screen keeps the overall progress and the slider
  // labels.
  const bool keep_run_display = shown || run_->run_active();
  Picture2->setVisible(keep_run_display);
  yarkost->setVisible(keep_run_display);
  kontrast->setVisible(keep_run_display);
}

void MainWindow::Check2_Click() {
  if (Check2->isChecked()) {
    // A field without a number keeps the size remembered before.
    if (const std::optional<float> size = SizeNumber(Text2->text().toStdString())) {
      remembered_size_ = *size;
    }
    Text2->setText(QString::number(kMobileSize));
  } else {
    Text2->setText(QString::fromStdString(SizeText(remembered_size_)));
  }
}

void MainWindow::Text2_LostFocus() {
  if (Check2->isChecked()) Text2->setText(QString::number(kMobileSize));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text2 && event->type() == QEvent::FocusOut) {
    // Only the focus moving to another control of the window counts, not the
    // window losing the focus or a popup opening.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      Text2_LostFocus();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::Timer3_Timer() {
  if (!player_.Tick()) timer3_.stop();
}

void MainWindow::Label10_Click() { ShellProgramm(opener_, WebSiteTarget()); }

void MainWindow::Label15_Click() { ShellProgramm(opener_, MailTarget()); }

void MainWindow::File1_DblClick() { OpenClickedFile(opener_, naming_->clicked_file()); }

void MainWindow::File1_ContextMenu(const QPoint& pos) {
  const QListWidgetItem* item = File1->itemAt(pos);
  if (item == nullptr) return;
  const std::string name = item->text().toStdString();
  file_menu_ = std::make_unique<QMenu>(this);
  connect(file_menu_->addAction(Q(kSetBackgroundCaption)), &QAction::triggered, this,
          [this, name] { File1_SetBackground(name); });
  file_menu_->popup(File1->viewport()->mapToGlobal(pos));
}

void MainWindow::File1_SetBackground(const std::string& name) {
  const WallpaperOutcome outcome =
      SetWallpaper(JoinPath(File1->folder(), name), std::nullopt, environment_, processes_);
  if (!outcome.set) {
    boxes_.Show(std::string(kBackgroundFailedTitle), std::string(kBackgroundFailedLine),
                MessageIcon::kExclamation);
  }
}

void MainWindow::ClearSurface() {
  surface_lines_.clear();
  about_text_->clear();
  about_text_->hide();
}

void MainWindow::Print(const QString& line) {
  surface_lines_.push_back(line);
  about_text_->setText(surface_lines_.join(QLatin1Char('\n')));
  about_text_->show();
}

// RunView.

std::string MainWindow::PictureCountText() const { return Text1->text().toStdString(); }
std::string MainWindow::PictureSizeText() const { return Text2->text().toStdString(); }
std::string MainWindow::TargetPathText() const { return Text3->text().toStdString(); }
bool MainWindow::CarpetChecked() const { return Check1->isChecked(); }
bool MainWindow::RepeatChecked() const { return Check4->isChecked(); }
bool MainWindow::OpenAtEndChecked() const { return Check5->isChecked(); }
void MainWindow::EnableRepeat() { Check4->setEnabled(true); }
int MainWindow::Brightness() const { return SliderAnv1->value(); }
int MainWindow::Contrast() const { return SliderAnv2->value(); }

void MainWindow::SetStartCaption(std::string_view caption) {
  Command1->setText(Q(caption));
  // Spoken as it is shown: its lines, without the blanks that break them.
  Command1->setAccessibleName(CaptionButton::DisplayLines(Q(caption)).join(QLatin1Char(' ')));
}

void MainWindow::SetStartColour(StartButtonColour colour) {
  start_colour_ = colour;
  QColor background;
  switch (colour) {
    case StartButtonColour::kIdle:
      background = QColor(kIdleButtonColour);
      break;
    case StartButtonColour::kInfoBackground:
      background = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
      break;
    case StartButtonColour::kBlink:
      background = QColor(kBlinkButtonColour);
      break;
  }
  QPalette palette = Command1->palette();
  palette.setColor(QPalette::Button, background);
  Command1->setPalette(palette);
}

void MainWindow::SetWindowCaption(std::string_view caption) { setWindowTitle(Q(caption)); }

void MainWindow::ShowFrameProgress(int step) { ShowProgress(*Picture1, frame_picture_step_, step); }

void MainWindow::ShowOverallProgress(int step) {
  ShowProgress(*Picture2, overall_picture_step_, step);
}

void MainWindow::ShowProgress(PictureBox& bar, int& shown_step, int step) {
  RunDisplayChanged();
  step = std::clamp(step, 0, kProgressSteps);
  // Only the blocks between the two steps are repainted.
  bar.ShowPicture(progress_pixmaps_[step],
                  bar.pixmap().isNull() ? QRect(0, 0, -1, -1) : ProgressChange(shown_step, step));
  shown_step = step;
}

void MainWindow::SetPercentText(std::string_view text) {
  RunDisplayChanged();
  Label7->setText(Q(text));
}

void MainWindow::SetFrameText(std::string_view text) {
  RunDisplayChanged();
  Label9->setText(Q(text));
}
void MainWindow::StartBlinkTimer() { timer1_.start(); }
void MainWindow::StopBlinkTimer() { timer1_.stop(); }
void MainWindow::RefreshFileList() { naming_->RefreshFileList(); }
void MainWindow::ProposeNextFreeName() { naming_->NextFreeName(); }
int MainWindow::FileNumber() const { return naming_->file_number(); }
void MainWindow::HideOverallProgress() { Picture2->hide(); }

void MainWindow::WritePreviewPage(const std::string& target_path) {
  ReleaseRunDisplay();
  zorella::WritePreviewPage(target_path, working_folder_, opener_, boxes_);
}

void MainWindow::ShowCompletion(int file_number) {
  ReleaseRunDisplay();
  got(boxes_, file_number, naming_->output_folder(), run_->target_path());
}

void MainWindow::ShowProblem(const RunProblem& problem) {
  ReleaseRunDisplay();
  const RunMessage message = MessageFor(problem);
  boxes_.Show(message.title, message.text, MessageIcon::kExclamation);
}

void MainWindow::Yield() {
  ++yields_;
  const EventLoopWatch::Clock::time_point now = EventLoopWatch::Clock::now();
  // A pass once per frame of the screen, which paints the display if it
  // changed, and one whenever events may be waiting.
  const bool frame_due = now >= next_pass_;
  if (!frame_due && !loop_watch_.MayHaveEvents(now)) return;
  ++yield_passes_;
  if (frame_due) {
    if (run_display_changed_) ReleaseRunDisplay();
    next_pass_ = now + FrameInterval();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  loop_watch_.Refresh();
  HoldRunDisplay();
}

void MainWindow::HoldRunDisplay() {
  if (run_display_held_) return;
  run_display_held_ = true;
  run_display_changed_ = false;
  for (QWidget* control : std::initializer_list<QWidget*>{Picture1, Picture2, Label7, Label9}) {
    control->setUpdatesEnabled(false);
  }
}

void MainWindow::ReleaseRunDisplay() {
  if (!run_display_held_) return;
  run_display_held_ = false;
  // Each control is repainted whole as it stands now.
  for (QWidget* control : std::initializer_list<QWidget*>{Picture1, Picture2, Label7, Label9}) {
    control->setUpdatesEnabled(true);
  }
}

std::chrono::nanoseconds MainWindow::FrameInterval() const {
  const QScreen* shown_on = screen();
  const double rate = shown_on != nullptr ? shown_on->refreshRate() : 0;
  // A screen that reports no rate (or a strange one) is taken as 60 Hz.
  constexpr double kDefaultRate = 60;
  const double hertz = rate >= 10 && rate <= 1000 ? rate : kDefaultRate;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / hertz));
}

void MainWindow::EndProgram() { end_program_(); }

}  // namespace zorella
