/*
 * Lets the user choose two colours and a background picture, and holds the results for the caller
 * to read after OK. While the dialog is open the combos carry the current colours, and accept
 * copies them into the members. A chosen file replaces the picture and its preview at once, but
 * its bytes reach the database only in accept. Colours arrive as ARGB and are kept as COLORREF,
 * whose bytes run the other way.
 */
#include "AdminTool/Replication/Windows/CustomizeGraphViewDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Database/Queries/Replication/ReplicationGraphView.h"
#include "Windows/Controls/MessageBoxes.h"

// Qt separates the filters by two semicolons and the patterns within one by spaces.
const char* const CCustomizeGraphViewDialog::kPictureFilter =
    "JPEG (*.jpg *.jpeg *.jpe *.jfif);;BMP (*.bmp);;GIF (*.gif);;PNG (*.png);;TIFF (*.tif *.tiff);;All Files (*)";

// A COLORREF has red in its lowest byte, so the order turns round: 0xFF112233 becomes 0x00332211.
// The casts cut off the higher bits, alpha included.
COLORREF ColorRefOfArgb(std::uint32_t argb) {
    return RGB(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
               static_cast<std::uint8_t>(argb));
}

// The reverse of ColorRefOfArgb with alpha set to full: 0x00332211 becomes 0xFF112233.
std::uint32_t OpaqueArgbOf(COLORREF colour) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

namespace {

// The picture with its transparent parts filled with a colour.
QImage OverColour(const QImage& picture, QColor colour) {
    // A null picture stays null, which the preview takes as nothing to draw.
    if (picture.isNull()) return {};
    // This format has no alpha, so the fill has to come before the drawing for it to show through
    // the transparent parts.
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(colour);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

// The owner-drawn preview: the whole picture stretched over the box.
class PicturePreview : public QLabel {
public:
    PicturePreview(const QImage& picture, QWidget* parent) : QLabel(parent), picture_(picture) {
        setMinimumSize(160, 80);
        setFrameShape(QFrame::Box);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The label paints its frame first; the picture then goes into the contents rectangle,
        // which leaves the frame visible.
        QLabel::paintEvent(event);
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.drawImage(contentsRect(), picture_);
    }

private:
    // A reference to the dialog's own image, so assigning a new picture there and calling update
    // is enough to change the preview. The image has to exist whenever this widget paints.
    const QImage& picture_;
};

}  // namespace

// The picture is laid over the background colour passed in just once, here; picking another colour
// later does not redo it.
CCustomizeGraphViewDialog::CCustomizeGraphViewDialog(DatabaseConnection& database, std::uint32_t backgroundColour,
                                                     const QImage& backgroundPicture, std::uint32_t serverColour,
                                                     QWidget* parent)
    : QDialog(parent),
      database_(database),
      backgroundColour_(ColorRefOfArgb(backgroundColour)),
      serverColour_(ColorRefOfArgb(serverColour)),
      picture_(OverColour(backgroundPicture, ColorRefToQColor(ColorRefOfArgb(backgroundColour)))) {
    setWindowTitle("Customize Graph View");
    auto* grid = new QGridLayout(this);
    serverCombo_ = new CColorComboBox(this);
    serverCombo_->setObjectName("1076");
    backgroundCombo_ = new CColorComboBox(this);
    backgroundCombo_->setObjectName("1130");
    auto* serverCustom = new QPushButton("Custom Color", this);
    serverCustom->setObjectName("1002");
    auto* backgroundCustom = new QPushButton("Custom Color", this);
    backgroundCustom->setObjectName("1000");
    preview_ = new PicturePreview(picture_, this);
    preview_->setObjectName("1133");
    auto* browse = new QPushButton("Browse...", this);
    browse->setObjectName("1132");
    auto* defaults = new QPushButton("Set Defaults", this);
    defaults->setObjectName("1003");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(new QLabel("Server Color:", this), 0, 0);
    grid->addWidget(serverCombo_, 0, 1);
    grid->addWidget(serverCustom, 0, 2);
    grid->addWidget(new QLabel("Background Color:", this), 1, 0);
    grid->addWidget(backgroundCombo_, 1, 1);
    grid->addWidget(backgroundCustom, 1, 2);
    grid->addWidget(new QLabel("Background Image:", this), 2, 0);
    grid->addWidget(preview_, 2, 1);
    grid->addWidget(browse, 2, 2);
    grid->addWidget(defaults, 3, 0);
    grid->addWidget(buttons, 3, 1, 1, 2);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would press the
    // focused one instead of OK.
    for (QPushButton* button : {serverCustom, backgroundCustom, browse, defaults}) button->setAutoDefault(false);

    serverCombo_->FillColors();
    backgroundCombo_->FillColors();
    backgroundCombo_->SelectColor(backgroundColour_);
    serverCombo_->SelectColor(serverColour_);
    defaults->hide();

    // Each custom button pairs a combo with the member for the same colour; both are passed by
    // reference and updated together.
    connect(serverCustom, &QPushButton::clicked, this, [this] { ChooseCustomColour(*serverCombo_, serverColour_); });
    connect(backgroundCustom, &QPushButton::clicked, this,
            [this] { ChooseCustomColour(*backgroundCombo_, backgroundColour_); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // QDialog::accept is virtual, so OK runs this class's override and stores the picture before
    // closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Opens the chooser on the combo's current colour. Cancelling yields that same colour, so the
// selection stays as it was.
void CCustomizeGraphViewDialog::ChooseCustomColour(CColorComboBox& combo, COLORREF& chosen) {
    // The custom colours live as long as the process: Qt keeps them.
    QColorDialog chooser(ColorRefToQColor(combo.GetSelectedColor()), this);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    const COLORREF colour =
        chooser.exec() == QDialog::Accepted ? QColorToColorRef(chooser.selectedColor()) : combo.GetSelectedColor();
    chosen = colour;
    // The combo has to follow the member, because accept reads the final colour from the combo.
    combo.SelectColor(colour);
}

void CCustomizeGraphViewDialog::Browse() {
    QFileDialog chooser(this, "Choose New Image");
    chooser.setNameFilter(kPictureFilter);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::ReadOnly);
    // Cancelling leaves the earlier picture and path untouched.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    TakePictureFile(chooser.selectedFiles().front().toStdString());
}

// Transparent parts are filled with black here, whereas the constructor uses the background
// colour. The path is remembered because accept reads the file again.
void CCustomizeGraphViewDialog::TakePictureFile(const std::string& path) {
    // A picture that cannot be read leaves an empty preview; its bytes are
    // still stored on OK.
    picture_ = OverColour(QImage(QString::fromStdString(path)), Qt::black);
    picturePath_ = path;
    preview_->update();
    update();
}

void CCustomizeGraphViewDialog::accept() {
    backgroundColour_ = backgroundCombo_->GetSelectedColor();
    serverColour_ = serverCombo_->GetSelectedColor();
    // An empty path means no file was chosen, so the stored picture is left alone. A file that has
    // disappeared since is passed over, and the dialog still closes with OK.
    if (!picturePath_.empty() && std::filesystem::exists(picturePath_)) {
        try {
            // The file's own bytes are stored, not the flattened picture_, so its format and
            // transparency are kept; binary mode prevents any newline translation.
            std::ifstream file(picturePath_, std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            // The stream is in a failed state when the file could not be opened; the exception
            // goes to the handler below, which shows its text.
            if (!file) throw ExceptionPL("The picture " + picturePath_ + " cannot be read.");
            SetReplicationGraphViewBackgroundImage(database_.GetODBCHandle(), bytes.str());
        } catch (const std::exception& failure) {
            ShowMessageBox(this, failure.what(), "Error", MessageIcon::Error);
            // Returning without QDialog::accept keeps the dialog open after a failure, so the user
            // can choose another file or cancel. The colour members already hold the new values by
            // then.
            return;
        }
    }
    QDialog::accept();
}
