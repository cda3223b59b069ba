#include "mainwindow.h"

#include "collapsiblesplitter.h"
#include "commandbutton.h"
#include "commandlinetools.h"
#include "completingcombobox.h"
#include "editactions.h"
#include "fieldtableui.h"
#include "formatting.h"
#include "imagelist.h"
#include "messages.h"
#include "pagecontrol.h"
#include "placeholder.h"
#include "preview.h"
#include "richedit.h"
#include "settings.h"
#include "templatesave.h"
#include "valuelisteditor.h"
#include "windowgeometry.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

using namespace fusato;
using namespace Qt::StringLiterals;

namespace {
// What the focused rich editor reports, read once for all the actions.
struct Reported
{
    CharStyles styles;
    Qt::Alignment alignment;
    bool bullets = false;
};
} // namespace

// An action of the window: how it shows, and what it does and when it is
// enabled and checked. An edit command acts on the focused text control
// (EditTarget); a formatting command on the focused rich editor, enabled only
// with one, checkable and checked as the editor reports; a window command is
// always enabled. An action with none of them is connected by its maker.
struct TForm1::ActionDesign
{
    QAction *TForm1::*member = nullptr;
    QStringView name;
    QStringView category;
    QStringView caption;
    int image = -1; // index in the image list, -1 for none
    QKeyCombination shortcut = {};
    QStringView hint = {}; // short hint, '|', long hint
    std::optional<EditCommand> edit = std::nullopt;
    void (*format)(QTextEdit &) = nullptr;
    bool (*checked)(const Reported &) = nullptr;
    void (*window)(TForm1 &) = nullptr;

    bool isCommand() const { return edit || format || window; }
};

const TForm1::ActionDesign TForm1::kActionDesigns[] = {
    {.member = &TForm1::EditionEditCopy1, .name = u"EditionEditCopy1", .category = u"Edition", .caption = u"C&opier",
     .image = int(Image::Copy), .shortcut = Qt::CTRL | Qt::Key_C,
     .hint = u"Copier|Copie la sélection et la place dans le Presse-papiers", .edit = EditCommand::Copy},
    {.member = &TForm1::EditionEditCut1, .name = u"EditionEditCut1", .category = u"Edition", .caption = u"Co&uper",
     .image = int(Image::Cut), .shortcut = Qt::CTRL | Qt::Key_X,
     .hint = u"Couper|Coupe la sélection et la place dans le Presse-papiers", .edit = EditCommand::Cut},
    {.member = &TForm1::EditionEditPaste1, .name = u"EditionEditPaste1", .category = u"Edition", .caption = u"Co&ller",
     .image = int(Image::Paste), .shortcut = Qt::CTRL | Qt::Key_V,
     .hint = u"Coller|Insère le contenu du Presse-papiers", .edit = EditCommand::Paste},
    {.member = &TForm1::EditionEditSelectAll1, .name = u"EditionEditSelectAll1", .category = u"Edition",
     .caption = u"&Tout sélectionner", .shortcut = Qt::CTRL | Qt::Key_A,
     .hint = u"Tout sélectionner|Sélectionne l'intégralité du document", .edit = EditCommand::SelectAll},
    {.member = &TForm1::EditionEditUndo1, .name = u"EditionEditUndo1", .category = u"Edition", .caption = u"&Annuler",
     .image = int(Image::Undo), .shortcut = Qt::CTRL | Qt::Key_Z,
     .hint = u"Annuler|Annuler la dernière action", .edit = EditCommand::Undo},
    {.member = &TForm1::EditionEditDelete1, .name = u"EditionEditDelete1", .category = u"Edition",
     .caption = u"&Supprimer", .image = int(Image::Delete), .shortcut = QKeyCombination(Qt::Key_Delete),
     .hint = u"Supprimer|Efface la sélection", .edit = EditCommand::Delete},
    {.member = &TForm1::FichierFileExit1, .name = u"FichierFileExit1", .category = u"Fichier", .caption = u"&Quitter",
     .image = int(Image::Quit), .shortcut = Qt::CTRL | Qt::Key_Q, .hint = u"Quitter|Quitte l'application",
     .window = [](TForm1 &form) { form.close(); }},
    {.member = &TForm1::FormatRichEditBold1, .name = u"FormatRichEditBold1", .category = u"Format", .caption = u"&Gras",
     .image = int(Image::Bold), .shortcut = Qt::CTRL | Qt::Key_B, .hint = u"Gras",
     .format = [](QTextEdit &editor) { toggleCharStyle(editor, CharStyle::Bold); },
     .checked = [](const Reported &reported) { return reported.styles.testFlag(CharStyle::Bold); }},
    {.member = &TForm1::FormatRichEditItalic1, .name = u"FormatRichEditItalic1", .category = u"Format",
     .caption = u"Itali&que", .image = int(Image::Italic), .shortcut = Qt::CTRL | Qt::Key_I, .hint = u"Italique",
     .format = [](QTextEdit &editor) { toggleCharStyle(editor, CharStyle::Italic); },
     .checked = [](const Reported &reported) { return reported.styles.testFlag(CharStyle::Italic); }},
    {.member = &TForm1::FormatRichEditUnderline1, .name = u"FormatRichEditUnderline1", .category = u"Format",
     .caption = u"Sou&ligné", .image = int(Image::Underline), .shortcut = Qt::CTRL | Qt::Key_U, .hint = u"Souligné",
     .format = [](QTextEdit &editor) { toggleCharStyle(editor, CharStyle::Underline); },
     .checked = [](const Reported &reported) { return reported.styles.testFlag(CharStyle::Underline); }},
    {.member = &TForm1::FormatRichEditStrikeOut1, .name = u"FormatRichEditStrikeOut1", .category = u"Format",
     .caption = u"&Barré", .image = int(Image::StrikeOut), .hint = u"Barré",
     .format = [](QTextEdit &editor) { toggleCharStyle(editor, CharStyle::StrikeOut); },
     .checked = [](const Reported &reported) { return reported.styles.testFlag(CharStyle::StrikeOut); }},
    {.member = &TForm1::FormatRichEditBullets1, .name = u"FormatRichEditBullets1", .category = u"Format",
     .caption = u"&Puces", .image = int(Image::Bullets), .hint = u"Puces|Insère une puce sur la ligne en cours",
     .format = toggleBullets,
     .checked = [](const Reported &reported) { return reported.bullets; }},
    {.member = &TForm1::FormatRichEditAlignLeft1, .name = u"FormatRichEditAlignLeft1", .category = u"Format",
     .caption = u"Aligner à gauc&he", .image = int(Image::AlignLeft),
     .hint = u"Aligner à gauche|Aligne le texte sur l'indentation de gauche",
     .format = [](QTextEdit &editor) { setParagraphAlignment(editor, Qt::AlignLeft); },
     .checked = [](const Reported &reported) { return reported.alignment == Qt::AlignLeft; }},
    {.member = &TForm1::FormatRichEditAlignCenter1, .name = u"FormatRichEditAlignCenter1", .category = u"Format",
     .caption = u"Ce&ntrer", .image = int(Image::AlignCenter), .hint = u"Centrer|Centrer le texte entre les marges",
     .format = [](QTextEdit &editor) { setParagraphAlignment(editor, Qt::AlignHCenter); },
     .checked = [](const Reported &reported) { return reported.alignment == Qt::AlignHCenter; }},
    {.member = &TForm1::FormatRichEditAlignRight1, .name = u"FormatRichEditAlignRight1", .category = u"Format",
     .caption = u"Aligner à &droite", .image = int(Image::AlignRight),
     .hint = u"Aligner à droite|Aligne le texte sur l'indentation de droite",
     .format = [](QTextEdit &editor) { setParagraphAlignment(editor, Qt::AlignRight); },
     .checked = [](const Reported &reported) { return reported.alignment == Qt::AlignRight; }},
};

// What sets a page apart from the others. The names that follow the page's
// number (TabSheetN, RichEditN, RichEditNN, PopupMenuN, SauverN, visuN, CopyN,
// SaveN) and its caption, the number itself, are made from it.
struct TForm1::PageDesign
{
    int editorWidth = 204;
    int editorMinimumWidth = 3;
    bool wordWrap = true;
    QStringView splitter;
    int splitterWidth = 10;
    bool previewHorizontalScrollBar = false;
    // The page's context menu: on the sheet for page 1, on the template
    // editor for the others.
    bool menuOnSheet = false;
    QStringView titleEntry;
    QStringView titleCaption = u"TITRE";
    QStringView separator;
    void (TForm1::*titleClick)() = nullptr;
    void (TForm1::*visuExecute)() = nullptr;
    void (TForm1::*copyExecute)() = nullptr;
    void (TForm1::*saveExecute)() = nullptr;
    void (TForm1::*previewDblClick)() = nullptr;
    bool confirmClose = true; // before a double-click on the preview closes the window
};

const TForm1::PageDesign TForm1::kPageDesigns[] = {
    {.editorWidth = 198, .editorMinimumWidth = 1, .wordWrap = false,
     .splitter = u"JvNetscapeSplitter2", .splitterWidth = 9, .previewHorizontalScrollBar = true,
     .menuOnSheet = true, .titleEntry = u"itre1", .titleCaption = u"Titre", .separator = u"N5",
     .titleClick = &TForm1::itre1Click, .visuExecute = &TForm1::visu1Execute,
     .copyExecute = &TForm1::Copy1Execute, .saveExecute = &TForm1::Save1Execute,
     .previewDblClick = &TForm1::RichEdit11DblClick, .confirmClose = false},
    {.splitter = u"JvNetscapeSplitter3", .titleEntry = u"ITRE2", .separator = u"N2",
     .titleClick = &TForm1::ITRE2Click, .visuExecute = &TForm1::visu2Execute,
     .copyExecute = &TForm1::Copy2Execute, .saveExecute = &TForm1::Save2Execute,
     .previewDblClick = &TForm1::RichEdit22DblClick},
    {.splitter = u"JvNetscapeSplitter4", .titleEntry = u"ITRE3", .separator = u"N3",
     .titleClick = &TForm1::ITRE3Click, .visuExecute = &TForm1::visu3Execute,
     .copyExecute = &TForm1::Copy3Execute, .saveExecute = &TForm1::Save3Execute,
     .previewDblClick = &TForm1::RichEdit33DblClick},
    {.splitter = u"JvNetscapeSplitter1", .titleEntry = u"ITRE4", .separator = u"N4",
     .titleClick = &TForm1::ITRE4Click, .visuExecute = &TForm1::visu4Execute,
     .copyExecute = &TForm1::Copy4Execute, .saveExecute = &TForm1::Save4Execute,
     .previewDblClick = &TForm1::RichEdit44DblClick},
};

// A name that ends with the page's number: "RichEdit" gives RichEdit1 to RichEdit4.
static QString pageName(QStringView stem, int number)
{
    return stem % QString::number(number);
}

static constexpr int kClientWidth = 1101;
static constexpr int kClientHeight = 511;

static QFont designFont(int pointSize)
{
    QFont font(u"Tahoma"_s, pointSize);
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

// The controls show the desktop's font; the design's Tahoma is the editors'
// (8 points) and the tab captions' (10 points) alone.
static QFont desktopFont()
{
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

static QString escapeMnemonics(QStringView caption)
{
    return caption.toString().replace(u'&', u"&&"_s);
}

TForm1::TForm1(const Startup &startup, QWidget *parent)
    : QMainWindow(parent)
    , m_fieldArgument(startup.fieldArgument)
    , m_settingsFile(startup.settingsFile)
    , m_templateDirectory(startup.templateDirectory)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Fusato 1.0 pour Kerbalo - Lunabel 2015 ***{:-"_s);
    setFont(designFont(8));
    // Right clicks that no control takes end here, without a menu.
    setContextMenuPolicy(Qt::NoContextMenu);

    createActions();
    createMenus();
    layOut();
    createToolBar();
    createPages();
    createButtons();
    setTabOrders();

    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
            this, &TForm1::updateActionStates);
    connect(qApp, &QApplication::focusChanged, this, &TForm1::scheduleActionUpdate);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardKnown = false;
        scheduleActionUpdate();
    });
    qApp->installEventFilter(this);

    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    updateActionStates();
    FormCreate();
}

TForm1::~TForm1()
{
    // Children going away move the focus; nothing may reach a half-destroyed window.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    for (const Page &page : m_pages) {
        if (page.editor) {
            disconnect(page.editor, nullptr, this, nullptr);
            disconnect(page.preview, nullptr, this, nullptr);
        }
    }
}

QAction *TForm1::createAction(const ActionDesign &design)
{
    auto *action = new QAction(this);
    action->setObjectName(design.name.toString());
    action->setText(design.caption.toString());
    action->setProperty("category", design.category.toString());
    if (design.image >= 0)
        action->setIcon(imageListIcon(Image(design.image)));
    action->setIconVisibleInMenu(false);
    if (design.shortcut.key() != Qt::Key_unknown) {
        action->setShortcut(QKeySequence(design.shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setCheckable(design.checked != nullptr);
    const qsizetype bar = design.hint.indexOf(u'|');
    action->setToolTip(design.hint.left(bar < 0 ? design.hint.size() : bar).toString());
    action->setStatusTip(design.hint.mid(bar + 1).toString());
    // Shortcuts belong to the window, whichever control shows the action.
    addAction(action);
    if (design.member)
        this->*design.member = action;
    if (design.isCommand()) {
        m_commands.append({action, &design});
        connect(action, &QAction::triggered, this, [this, &design] { run(design); });
    }
    return action;
}

void TForm1::createActions()
{
    for (const ActionDesign &design : kActionDesigns)
        createAction(design);
    m_alignGroup = new QActionGroup(this);
    m_alignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_alignGroup->addAction(FormatRichEditAlignLeft1);
    m_alignGroup->addAction(FormatRichEditAlignCenter1);
    m_alignGroup->addAction(FormatRichEditAlignRight1);
}

void TForm1::createMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    MainMenu1->setFont(desktopFont());
    setMenuBar(MainMenu1);

    Fichier1 = MainMenu1->addMenu(u"Fichier"_s);
    Fichier1->setObjectName(u"Fichier1"_s);
    Fichier1->addAction(FichierFileExit1);

    oUTILS1 = MainMenu1->addMenu(u"Outils"_s);
    oUTILS1->setObjectName(u"oUTILS1"_s);
    Miseenformedelalignedecommande1 = oUTILS1->addAction(u"Mise en forme de la ligne de commande"_s);
    Miseenformedelalignedecommande1->setObjectName(u"Miseenformedelalignedecommande1"_s);
    connect(Miseenformedelalignedecommande1, &QAction::triggered,
            this, &TForm1::Miseenformedelalignedecommande1Click);

    Lignedecommandestandard1 = oUTILS1->addMenu(u"Lignes de commandes standards"_s);
    Lignedecommandestandard1->setObjectName(u"Lignedecommandestandard1"_s);
    QAction **entries[] = {&NM1, &NM2};
    const QStringList standardLines = standardCommandLines();
    for (int i = 0; i < 2; ++i) {
        QAction *entry = Lignedecommandestandard1->addAction(escapeMnemonics(standardLines.at(i)));
        entry->setObjectName(i == 0 ? u"NM1"_s : u"NM2"_s);
        entry->setData(i); // which line the entry copies
        entry->setToolTip(standardLines.at(i));
        entry->setStatusTip(standardLines.at(i));
        connect(entry, &QAction::triggered, this, [this, entry] { mnu_ligneclick(entry); });
        *entries[i] = entry;
    }
    // A line can be wider than the screen: shown, an entry elides its middle
    // to half the screen's width, so that the submenu keeps beside its parent
    // menu, and the whole line shows as its tooltip.
    Lignedecommandestandard1->setToolTipsVisible(true);
    connect(Lignedecommandestandard1, &QMenu::aboutToShow, this, [this, standardLines] {
        const QScreen *shownOn = screen();
        const int room = shownOn ? shownOn->availableGeometry().width() / 2 : QWIDGETSIZE_MAX;
        const QFontMetrics metrics = Lignedecommandestandard1->fontMetrics();
        for (QAction *entry : {NM1, NM2}) {
            const QString line = standardLines.at(entry->data().toInt());
            entry->setText(escapeMnemonics(metrics.elidedText(line, Qt::ElideMiddle, room)));
        }
    });

    N1 = MainMenu1->addAction(u"?"_s);
    N1->setObjectName(u"N1"_s);

    for (QMenu *menu : {Fichier1, oUTILS1, Lignedecommandestandard1})
        connect(menu, &QMenu::aboutToShow, this, &TForm1::updateActionStates);
}

void TForm1::layOut()
{
    auto *client = new QWidget(this);
    client->setObjectName(u"ClientArea"_s);
    client->setFont(desktopFont());
    setCentralWidget(client);
    auto *row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    ValueListEditor1 = new ValueListEditor(client);
    ValueListEditor1->setObjectName(u"ValueListEditor1"_s);
    ValueListEditor1->setFixedWidth(161);
    connect(ValueListEditor1, &ValueListEditor::dblClick, this, &TForm1::ValueListEditor1DblClick);
    row->addWidget(ValueListEditor1);

    Panel_Client = new QWidget(client);
    Panel_Client->setObjectName(u"Panel_Client"_s);
    row->addWidget(Panel_Client, 1);
    auto *column = new QVBoxLayout(Panel_Client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ToolBar1 = new QToolBar(Panel_Client);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    column->addWidget(ToolBar1);

    PageControl1 = new PageControl(Panel_Client);
    PageControl1->setObjectName(u"PageControl1"_s);
    column->addWidget(PageControl1, 1);

    Panel4 = new QWidget(Panel_Client);
    Panel4->setObjectName(u"Panel4"_s);
    Panel4->setFixedHeight(43);
    column->addWidget(Panel4);
}

void TForm1::createToolBar()
{
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedHeight(21);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);

    const QPair<QAction *, QStringView> buttons[] = {
        {FormatRichEditBold1, u"ToolButton4"},
        {FormatRichEditItalic1, u"ToolButton5"},
        {FormatRichEditUnderline1, u"ToolButton6"},
        {FormatRichEditStrikeOut1, u"ToolButton11"},
        {FormatRichEditBullets1, u"ToolButton7"},
        {FormatRichEditAlignLeft1, u"ToolButton8"},
        {FormatRichEditAlignCenter1, u"ToolButton9"},
        {FormatRichEditAlignRight1, u"ToolButton10"},
    };
    for (const auto &[action, name] : buttons) {
        ToolBar1->addAction(action);
        QWidget *button = ToolBar1->widgetForAction(action);
        button->setObjectName(name.toString());
        button->setFixedWidth(23);
    }

    auto *separator = new QFrame(ToolBar1);
    separator->setObjectName(u"ToolButton1"_s);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedSize(25, 18);
    ToolBar1->addWidget(separator);

    ComboBox1 = new CompletingComboBox(ToolBar1);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->addItems({u"8"_s, u"10"_s, u"12"_s, u"16"_s, u"18"_s, u"20"_s, u"24"_s});
    ComboBox1->setTextSilently(u"8"_s);
    ComboBox1->setMaxVisibleItems(12);
    ComboBox1->setFixedWidth(41);
    ComboBox1->setToolTip(u"Taille"_s);
    connect(ComboBox1, &CompletingComboBox::changed, this, &TForm1::ComboBox1Change);
    ToolBar1->addWidget(ComboBox1);

    Polices = new CompletingComboBox(ToolBar1);
    Polices->setObjectName(u"Polices"_s);
    Polices->setMaxVisibleItems(30);
    Polices->setMinimumPopupWidth(200);
    Polices->setFixedWidth(63);
    Polices->setToolTip(u"polices"_s);
    connect(Polices, &CompletingComboBox::changed, this, &TForm1::PolicesChange);
    ToolBar1->addWidget(Polices);
}

// The document settings an editor gives its document: the editor's font and
// its wrapping. A document that has them before it goes into its editor is
// laid out once, there.
static void prepareDocument(QTextDocument *document, const QFont &font, bool wordWrap)
{
    document->setDefaultFont(font);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
}

void TForm1::createPages()
{
    PageControl1->tabBar()->setFont(designFont(10));
    QPalette tabPalette = PageControl1->tabBar()->palette();
    tabPalette.setColor(QPalette::WindowText, Qt::blue);
    tabPalette.setColor(QPalette::ButtonText, Qt::blue);
    PageControl1->tabBar()->setPalette(tabPalette);

    for (int i = 0; i < int(m_pages.size()); ++i) {
        const PageDesign &design = kPageDesigns[i];
        Page &page = m_pages[i];
        page.number = i + 1;
        page.confirmClose = design.confirmClose;

        page.sheet = new QWidget;
        page.sheet->setObjectName(pageName(u"TabSheet", page.number));
        PageControl1->addTab(page.sheet, QString::number(page.number));

        // The editors' font: the design's, over what the sheet passes on.
        const QFont editorFont = designFont(8).resolve(page.sheet->font());
        page.waitingTemplate = std::make_unique<QTextDocument>();
        prepareDocument(page.waitingTemplate.get(), editorFont, design.wordWrap);
        page.waitingPreview = std::make_unique<QTextDocument>();
        prepareDocument(page.waitingPreview.get(), editorFont, design.wordWrap);
        page.editorWidth = design.editorWidth;

        const QString visu = pageName(u"visu", page.number);
        const QString copy = pageName(u"Copy", page.number);
        const QString save = pageName(u"Save", page.number);
        page.visu = createAction({.name = visu, .category = u"Fichier", .caption = visu});
        page.copy = createAction({.name = copy, .category = u"Fichier", .caption = copy});
        page.save = createAction({.name = save, .category = u"Fichier", .caption = save});
        connect(page.visu, &QAction::triggered, this, design.visuExecute);
        connect(page.copy, &QAction::triggered, this, design.copyExecute);
        connect(page.save, &QAction::triggered, this, design.saveExecute);
    }
    PageControl1->setCurrentIndex(3);
}

// Makes the page's controls: the two editors with the page's documents, the
// splitter and the context menu. The page's widths and selection are those
// its controls would have had, made with the window. The template editor's
// caret is at its start, as in a document just opened: a caret at the end
// would lay out the whole template before the window could show.
void TForm1::buildPage(Page &page)
{
    if (page.editor)
        return;
    const PageDesign &design = kPageDesigns[page.number - 1];

    page.editor = new RichEdit(page.sheet);
    page.editor->setObjectName(pageName(u"RichEdit", page.number));
    page.editor->setFont(designFont(8));
    page.editor->setMinimumWidth(design.editorMinimumWidth);
    page.editor->setPreferredWidth(page.editorWidth);
    page.editor->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    page.editor->setLineWrapMode(design.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    page.editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.editor->setToolTip(u"Composez le texte ici"_s);

    page.preview = new RichEdit(page.sheet);
    page.preview->setObjectName(pageName(u"RichEdit", page.number * 11)); // RichEdit11 to RichEdit44
    page.preview->setFont(designFont(8));
    page.preview->setReadOnly(true);
    page.preview->setLineWrapMode(design.wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    page.preview->setHorizontalScrollBarPolicy(design.previewHorizontalScrollBar ? Qt::ScrollBarAsNeeded
                                                                                 : Qt::ScrollBarAlwaysOff);
    page.preview->setToolTip(u"Aperçu"_s);

    page.splitter = new CollapsibleSplitter(page.editor, design.splitterWidth, page.sheet);
    page.splitter->setObjectName(design.splitter.toString());

    auto *row = new QHBoxLayout(page.sheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(page.editor);
    row->addWidget(page.splitter);
    row->addWidget(page.preview, 1);
    // On a sheet on show, the controls take their places now, so that each
    // document is laid out once, at its editor's width.
    if (page.sheet->isVisible()) {
        for (QWidget *control : {static_cast<QWidget *>(page.editor), static_cast<QWidget *>(page.splitter),
                                 static_cast<QWidget *>(page.preview)}) {
            control->show();
        }
        row->activate();
    }
    installDocument(page.editor, std::move(page.waitingTemplate));
    installDocument(page.preview, std::move(page.waitingPreview));
    if (page.previewSelected)
        selectWholePreview(page.preview);

    page.menu = new QMenu(this);
    page.menu->setObjectName(pageName(u"PopupMenu", page.number));
    QAction *title = page.menu->addAction(design.titleCaption.toString());
    title->setObjectName(design.titleEntry.toString());
    connect(title, &QAction::triggered, this, design.titleClick);
    page.menu->addAction(u"Sauver"_s)->setObjectName(pageName(u"Sauver", page.number));
    page.menu->addSeparator()->setObjectName(design.separator.toString());
    page.menu->addAction(EditionEditCopy1);
    connect(page.menu, &QMenu::aboutToShow, this, &TForm1::updateActionStates);
    if (design.menuOnSheet) {
        page.sheet->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(page.sheet, &QWidget::customContextMenuRequested, this, [&page](const QPoint &pos) {
            page.menu->popup(page.sheet->mapToGlobal(pos));
        });
    } else {
        page.editor->setContextMenu(page.menu);
    }

    connect(page.editor, &RichEdit::clicked, this, [this, &page] { RichEditClick(*page.editor); });
    connect(page.preview, &RichEdit::doubleClicked, this, design.previewDblClick);
    for (RichEdit *edit : {page.editor, page.preview}) {
        connect(edit, &QTextEdit::selectionChanged, this, &TForm1::scheduleActionUpdate);
        connect(edit, &QTextEdit::cursorPositionChanged, this, &TForm1::scheduleActionUpdate);
        connect(edit, &QTextEdit::currentCharFormatChanged, this, &TForm1::scheduleActionUpdate);
        connect(edit, &QTextEdit::undoAvailable, this, &TForm1::scheduleActionUpdate);
        connect(edit, &QTextEdit::textChanged, this, &TForm1::scheduleActionUpdate);
    }
    placeInTabOrder(page);
}

QTextDocument *TForm1::templateDocument(const Page &page)
{
    return page.editor ? page.editor->document() : page.waitingTemplate.get();
}

QTextDocument *TForm1::previewDocument(const Page &page)
{
    return page.preview ? page.preview->document() : page.waitingPreview.get();
}

int TForm1::editorWidth(const Page &page) const
{
    return page.splitter ? page.splitter->sizedWidth() : page.editorWidth;
}

void TForm1::createButtons()
{
    auto *row = new QHBoxLayout(Panel4);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    struct ButtonDesign
    {
        QToolButton *TForm1::*member;
        QStringView name;
        QStringView caption;
        Image image;
        QStringView hint;
        int width; // 0: the rest of the panel
        void (TForm1::*click)();
    };
    static const ButtonDesign designs[] = {
        {&TForm1::btn_save, u"btn_save", u"Enregistrer", Image::Save, u"Enregister le modèle", 100, &TForm1::btn_saveClick},
        {&TForm1::btn_visu, u"btn_visu", u"Aperçu", Image::Preview, u"Voir le résultat", 100, &TForm1::btn_visu4Click},
        {&TForm1::btn_copy, u"btn_copy", u"Copier", Image::Paste, u"copier le texte dans le presse papier", 0,
         &TForm1::btn_copyClick},
        {&TForm1::Button2, u"Button2", {}, Image::Quit, {}, 100, nullptr},
    };
    for (const ButtonDesign &design : designs) {
        auto *button = new CommandButton(Panel4);
        button->setObjectName(design.name.toString());
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFixedHeight(41);
        if (design.click) {
            button->setText(design.caption.toString());
            button->setIcon(imageListIcon(design.image));
            button->setToolTip(design.hint.toString());
            connect(button, &QToolButton::clicked, this, design.click);
        } else {
            // A button shows its action's icon text, which drops the "&" of
            // "&Quitter", and Alt+Q with it, unless it is set on its own.
            FichierFileExit1->setIconText(FichierFileExit1->text());
            button->setDefaultAction(FichierFileExit1);
        }
        if (design.width > 0) {
            button->setFixedWidth(design.width);
            row->addWidget(button);
        } else {
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->addWidget(button, 1);
        }
        this->*design.member = button;
    }
}

// The pages' controls come in as they are made (placeInTabOrder), after the
// field list.
void TForm1::setTabOrders()
{
    QWidget *const chain[] = {ValueListEditor1, btn_copy, btn_save, btn_visu, Button2, ComboBox1, Polices};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// A page's template, then its preview, come after the controls of the pages
// before it, so before those of the pages after it and the buttons: the
// letter is written, then looked at, then copied.
void TForm1::placeInTabOrder(const Page &page)
{
    QWidget *after = ValueListEditor1;
    for (const Page &earlier : m_pages) {
        if (earlier.number < page.number && earlier.preview)
            after = earlier.preview;
    }
    setTabOrder(after, page.editor);
    setTabOrder(page.editor, page.preview);
}

TForm1::Page *TForm1::pageAt(int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= int(m_pages.size()))
        return nullptr;
    return &m_pages[tabIndex];
}

TForm1::Page *TForm1::activePage()
{
    Page *page = pageAt(PageControl1->currentIndex());
    if (page)
        buildPage(*page);
    return page;
}

// The clipboard is asked only when paste could be enabled, and then once per
// change of its content: on X11 every question is a round trip to its owner.
bool TForm1::clipboardHasText()
{
    if (!m_clipboardKnown) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        m_clipboardHasText = data && data->hasText();
        m_clipboardKnown = true;
    }
    return m_clipboardHasText;
}

void TForm1::scheduleActionUpdate()
{
    if (m_updatePending)
        return;
    m_updatePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_updatePending = false;
        updateActionStates();
    }, Qt::QueuedConnection);
}

void TForm1::updateActionStates()
{
    const EditTarget target = EditTarget::fromFocus(focusWidget(), ValueListEditor1);
    RichEdit *rich = target.richEdit();
    Reported reported;
    if (rich)
        reported = {reportedCharStyles(*rich), reportedAlignment(*rich), reportedBullets(*rich)};
    const bool canPaste = target && !target.isReadOnly() && clipboardHasText();

    for (const auto &[action, design] : std::as_const(m_commands)) {
        if (design->edit) {
            action->setEnabled(target.canRun(*design->edit, canPaste));
        } else if (design->window) {
            action->setEnabled(true);
        } else {
            action->setEnabled(rich != nullptr);
            if (rich)
                action->setChecked(design->checked(reported));
        }
    }
}

void TForm1::run(const ActionDesign &design)
{
    if (design.window) {
        design.window(*this);
        return;
    }
    const EditTarget target = EditTarget::fromFocus(focusWidget(), ValueListEditor1);
    if (design.edit) {
        const bool canPaste = target && !target.isReadOnly() && clipboardHasText();
        if (target.canRun(*design.edit, canPaste))
            target.run(*design.edit);
    } else if (RichEdit *rich = target.richEdit()) {
        design.format(*rich);
    }
    updateActionStates();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != this)
            break;
        // The action list sees a shortcut key before the focused control;
        // a disabled action leaves the key to the control.
        updateActionStates();
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (const auto &[action, design] : std::as_const(m_commands)) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
        break;
    }
    case QEvent::Show:
        // A page's controls are made when its sheet first shows, before the
        // focus goes to them.
        if (m_pagesBuiltWhenShown) {
            for (Page &page : m_pages) {
                if (watched == page.sheet)
                    buildPage(page);
            }
        }
        break;
    case QEvent::ToolTip: {
        // Hints are kept on the controls and actions but never shown; a
        // menu that shows its entries' tooltips shows more than a hint.
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && menu->toolTipsVisible())
            break;
        auto *widget = qobject_cast<QWidget *>(watched);
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (w == this)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
        placeOnFirstShow();
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown)
        FormClose();
    event->accept();
}

QMenu *TForm1::createPopupMenu()
{
    return nullptr;
}

// Handlers of the formatting controls.

void TForm1::RichEditClick(RichEdit &editor)
{
    ComboBox1->setTextSilently(QString::number(editor.font().pointSize()));
}

void TForm1::ComboBox1Change()
{
    Page *page = activePage();
    if (!page)
        return;
    if (const Outcome applied = ApplyFontSize(*ComboBox1, *page->editor); !applied) {
        ShowInfo(u"ComboBox1Change >"_s + applied.errorMessage + u"\r\n"_s + u"TABINDEX="_s
                 + QString::number(PageControl1->currentIndex()));
    }
}

void TForm1::PolicesChange()
{
    Page *page = activePage();
    if (!page)
        return;
    Polices->setMinimumPopupWidth(400);
    applyFontName(*page->editor, Polices->currentText());
    page->visu->trigger();
}

// The page actions: one behaviour each, on the page they serve.

void TForm1::visu1Execute() { preview(m_pages[0]); }
void TForm1::visu2Execute() { preview(m_pages[1]); }
void TForm1::visu3Execute() { preview(m_pages[2]); }
void TForm1::visu4Execute() { preview(m_pages[3]); }
void TForm1::Save1Execute() { save(m_pages[0]); }
void TForm1::Save2Execute() { save(m_pages[1]); }
void TForm1::Save3Execute() { save(m_pages[2]); }
void TForm1::Save4Execute() { save(m_pages[3]); }
void TForm1::Copy1Execute() { copy(m_pages[0]); }
void TForm1::Copy2Execute() { copy(m_pages[1]); }
void TForm1::Copy3Execute() { copy(m_pages[2]); }
void TForm1::Copy4Execute() { copy(m_pages[3]); }

void TForm1::preview(Page &page)
{
    PageControl1->setCurrentIndex(page.number - 1);
    buildPage(page);
    reportPreview(page, previewPage(*page.editor, page.preview, ValueListEditor1->fieldTable()));
}

// A page's preview at start-up, as visuN makes it but leaving the page where
// it is and the clipboard as it is: the page need not be shown, nor its
// controls made. The focus the preview would take is left to the caller.
PreviewResult TForm1::previewAtStart(Page &page)
{
    MergedPreview merged = mergePreview(*templateDocument(page), *previewDocument(page),
                                        ValueListEditor1->fieldTable(), [this] { return isVisible() && isEnabled(); });
    const PreviewResult result = merged.result;
    // A preview is selected whole, as it is copied.
    page.previewSelected = bool(result);
    if (page.preview) {
        installDocument(page.preview, std::move(merged.document));
        if (result)
            selectWholePreview(page.preview);
    } else {
        page.waitingPreview = std::move(merged.document);
    }
    return result;
}

void TForm1::reportPreview(const Page &page, const PreviewResult &result)
{
    if (!result)
        ShowInfo(u"visu%1Execute > "_s.arg(page.number) + result.errorMessage);
}

void TForm1::copy(Page &page)
{
    buildPage(page);
    copyPreview(page.preview);
}

void TForm1::save(Page &page)
{
    SaveTemplateAction(page.number, *templateDocument(page), &page.templateState, &page.templateBaseline,
                       m_templateDirectory);
}

// Start-up and shutdown.

// The key of a page in "TITRE" (its title) and in "OPTIONS" (its editor's width).
static QString pageKey(const TForm1::Page &page)
{
    return u"TAB"_s + QString::number(page.number);
}

void TForm1::FormCreate()
{
    // A malformed stored geometry is reported, and creation goes on: the
    // patient's fields must not be lost over it.
    if (const Outcome restored = RestoreWindowGeometry(this, m_settingsFile); !restored)
        showErrorBox(restored.errorMessage);
    FillFontList(*Polices);
    for (const Page &page : m_pages) {
        PageControl1->setTabText(page.number - 1, ReadSettingString(u"TITRE"_s, pageKey(page),
                                                                   QString::number(page.number), m_settingsFile));
    }
    // No page has its controls yet: the widths wait for them, held to each
    // editor's least width as its splitter would.
    for (Page &page : m_pages) {
        const int width = ReadSettingInteger(u"OPTIONS"_s, pageKey(page), page.editorWidth, m_settingsFile);
        page.editorWidth = qMax(width, kPageDesigns[page.number - 1].editorMinimumWidth);
    }
    BuildFieldTable(ValueListEditor1->fieldTable(), m_fieldArgument);
}

// The pages are loaded and previewed without being shown: only the page on
// show at the end gets its controls now, the others when they first show.
void TForm1::FormShow()
{
    Page *previewed = nullptr;
    bool focusPreview = false;
    // The clipboard takes the last preview made before anything is said, and
    // at the end: it would hold the ones before for an instant only.
    Page *toCopy = nullptr;
    const auto copyLastPreview = [this, &toCopy] {
        if (toCopy)
            copyToClipboard(*previewDocument(*toCopy));
        toCopy = nullptr;
    };
    for (Page &page : m_pages) {
        const TemplateLoadResult loaded =
            LoadTemplateFile(page.number, templateDocument(page), m_templateDirectory);
        page.templateState = loaded.state;
        page.templateBaseline = loaded.baseline;
        if (!loaded) {
            // The pages after it stay NotReached: shutdown leaves their files
            // alone. The page last previewed stays on show.
            copyLastPreview();
            showErrorBox(loaded.errorMessage);
            showFirstPage(previewed, focusPreview);
            return;
        }
        if (loaded.state == TemplateFileState::Loaded) {
            const PreviewResult result = previewAtStart(page);
            if (result) {
                toCopy = &page;
            } else {
                copyLastPreview();
                reportPreview(page, result);
            }
            // A preview brings its page on show, and a preview that merged a
            // field takes the focus, which then goes along to each page shown.
            focusPreview = result.replacements > 0 || focusPreview;
            previewed = &page;
        }
    }
    copyLastPreview();
    const int stored = ReadSettingInteger(u"OPTIONS"_s, u"TAB"_s, 0, m_settingsFile);
    showFirstPage(pageAt(stored) ? pageAt(stored) : previewed, focusPreview);
}

// Shows the page (the page as built when null) with its controls, the focus
// on its preview when a preview took it.
void TForm1::showFirstPage(Page *page, bool focusPreview)
{
    if (page)
        PageControl1->setCurrentIndex(page->number - 1);
    m_pagesBuiltWhenShown = true;
    if (Page *shown = activePage(); shown && focusPreview)
        shown->preview->setFocus(Qt::OtherFocusReason);
}

// Centred on the primary screen whatever position was restored; the size
// restored stays.
void TForm1::placeOnFirstShow()
{
    centreWindow(this);
}

void TForm1::FormClose()
{
    if (const QStringList errors = shutdown(); !errors.isEmpty())
        ShowInfo(u"FormClose >"_s + errors.join(u"\r\n"_s));
}

// Every step is tried, so that a settings file that cannot be written does
// not cost the templates, and the failures are given together, each once.
QStringList TForm1::shutdown()
{
    m_shutDown = true;
    QStringList errors;
    const auto check = [&errors](const Outcome &outcome) {
        if (!outcome && !errors.contains(outcome.errorMessage))
            errors.append(outcome.errorMessage);
    };
    check(SaveWindowGeometry(this, m_settingsFile));
    errors.append(keepTemplates());
    for (const Page &page : m_pages)
        check(WriteSettingInteger(u"OPTIONS"_s, pageKey(page), editorWidth(page), m_settingsFile));
    check(WriteSettingInteger(u"OPTIONS"_s, u"TAB"_s, PageControl1->currentIndex(), m_settingsFile));
    return errors;
}

// The templates, as the run ends: each one the user changed goes into its
// file; what cannot go there is kept in a file of its own, and the line
// given for it says where.
QStringList TForm1::keepTemplates()
{
    QStringList lines;
    for (Page &page : m_pages) {
        const QTextDocument &document = *templateDocument(page);
        const QString title = PageControl1->tabText(page.number - 1);
        if (!mayWriteBackTemplate(page.templateState, page.number, m_templateDirectory)) {
            // The file stays as it is; what the user typed there is not lost.
            if (!document.isEmpty()) {
                lines.append(KeepUnsavedTemplateAtClose(page.number, title, page.templateState, document,
                                                        m_templateDirectory));
            }
            continue;
        }
        // A template as its file gave it is not written back: the file keeps
        // what the editor does not carry, and another copy of the program
        // may have saved it since.
        if (page.templateState == TemplateFileState::Loaded && !templateChanged(document, page.templateBaseline)
            && QFileInfo::exists(TemplateFilePath(page.number, m_templateDirectory))) {
            continue;
        }
        const Outcome saved = SaveTemplateFile(page.number, document, m_templateDirectory, &page.templateBaseline);
        if (saved) {
            page.templateState = TemplateFileState::Loaded;
        } else if (document.isEmpty()) {
            if (!lines.contains(saved.errorMessage))
                lines.append(saved.errorMessage);
        } else {
            lines.append(KeepTemplateNotSavedAtClose(page.number, title, saved.errorMessage, document,
                                                     m_templateDirectory));
        }
    }
    return lines;
}

void TForm1::endSession()
{
    if (!m_shutDown) {
        for (const QString &error : shutdown())
            qWarning("%s", qUtf8Printable(u"FormClose >"_s + error));
    }
    // Every loop ends, a box's as well.
    QCoreApplication::exit(0);
}

void TForm1::keepTemplatesAtDisplayLoss()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    for (const QString &error : keepTemplates())
        qWarning("%s", qUtf8Printable(u"FormClose >"_s + error));
}

// Page commands.

void TForm1::btn_visu4Click()
{
    if (Page *page = activePage())
        page->visu->trigger();
}

void TForm1::btn_copyClick()
{
    if (Page *page = activePage())
        page->copy->trigger();
}

void TForm1::btn_saveClick()
{
    if (Page *page = activePage())
        page->save->trigger();
}

void TForm1::RichEdit11DblClick() { copyAndClose(m_pages[0]); }
void TForm1::RichEdit22DblClick() { copyAndClose(m_pages[1]); }
void TForm1::RichEdit33DblClick() { copyAndClose(m_pages[2]); }
void TForm1::RichEdit44DblClick() { copyAndClose(m_pages[3]); }

// The copy comes first, whatever the answer.
void TForm1::copyAndClose(Page &page)
{
    page.copy->trigger();
    if (!page.confirmClose || showMessageDialog(MessageKind::Confirmation, u"Fermer ?"_s))
        close();
}

void TForm1::ValueListEditor1DblClick(Qt::KeyboardModifiers modifiers)
{
    if (Page *page = activePage())
        insertField(*page, modifiers.testFlag(Qt::ControlModifier));
}

// The placeholder of the field list's current row, "£n# " or "£n?# ", goes
// in place of the template's selection, the caret after it, then the page is
// previewed.
//
// The insertion is kept out of the undo history: undo is switched off
// around it, which also empties the history, as the positions of the edits
// recorded before would no longer match the text.
void TForm1::insertField(Page &page, bool optional)
{
    const int field = ValueListEditor1->CurrentFieldNumber();
    QTextDocument *document = page.editor->document();
    QTextCursor cursor = page.editor->textCursor();
    document->setUndoRedoEnabled(false);
    cursor.insertText(optional ? optionalInsertionText(field) : insertionText(field));
    document->setUndoRedoEnabled(true);
    page.editor->setTextCursor(cursor);
    page.visu->trigger();
}

// Page titles.

void TForm1::itre1Click() { rename(m_pages[0]); }
void TForm1::ITRE2Click() { rename(m_pages[1]); }
void TForm1::ITRE3Click() { rename(m_pages[2]); }
void TForm1::ITRE4Click() { rename(m_pages[3]); }

void TForm1::rename(Page &page)
{
    const int index = page.number - 1;
    const std::optional<QString> title =
        showInputDialog(u"TITRE"_s, u"Entrez un nouveau titre pour la page "_s + QString::number(page.number),
                        PageControl1->tabText(index), 255);
    if (!title)
        return;
    // Shown before it is written: the tab keeps it even when the write fails.
    PageControl1->setTabText(index, *title);
    if (const Outcome written = WriteSettingString(u"TITRE"_s, pageKey(page), *title, m_settingsFile); !written)
        showErrorBox(written.errorMessage);
}

// Command-line tools.

void TForm1::Miseenformedelalignedecommande1Click()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const std::optional<QString> reworked = reworkCommandLine(clipboard->text());
    if (!reworked) {
        showMessageDialog(MessageKind::Warning,
                          u"Le traitement de la ligne de commande se fait dans le presse papier\r\n\r\n"
                          u"FUSATO n'a pas trouvé de champ au format \"£CHAMP:KERBALO#\" dans le presse papier !"_s);
        return;
    }
    clipboard->setText(*reworked);
    showMessageDialog(MessageKind::Information,
                      u"La ligne de commande correctement mise en forme est actuellemnt dans le presse papier\r\n\r\n"
                      u"Vous pouver la recoller dans le raccourci KERBALO de la passerelle.(CTRL+V)\r\n\r\n"_s
                          + *reworked);
}

void TForm1::mnu_ligneclick(QAction *entry)
{
    const QString line = standardCommandLines().value(entry->data().toInt());
    if (line.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(line);
    ShowInfo(u"Copié"_s);
}
