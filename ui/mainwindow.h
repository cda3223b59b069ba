#pragma once

#include "templates.h"

#include <QMainWindow>
#include <QTextDocument>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace fusato {
struct PreviewResult;
class CollapsibleSplitter;
class CompletingComboBox;
class PageControl;
class RichEdit;
class ValueListEditor;
enum class EditCommand;
} // namespace fusato

// The main window. Controls, actions and handlers keep the names of the
// window design; the work behind them is done once per behaviour, on a Page.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // What a start needs from outside: the patient's fields, as the gateway
    // passed them, and where the state of the last run is kept.
    struct Startup
    {
        QString fieldArgument;     // empty: the usage message, then the default fields
        QString settingsFile;      // empty: SettingsFilePath()
        QString templateDirectory; // empty: ProgramDirectory()
    };

    // Builds the window and restores what can be restored before it shows
    // (FormCreate); the templates are loaded and previewed at the first show.
    explicit TForm1(const Startup &startup, QWidget *parent = nullptr);
    ~TForm1() override;

    // One tab page: its template, its preview and the commands that serve it.
    // The sheet is there from the start; the controls on it are made when it
    // first shows (buildPage), the page's documents waiting for them till then.
    struct Page
    {
        int number = 0; // 1 to 4; the tab index is number - 1
        QWidget *sheet = nullptr;                      // TabSheetN
        fusato::RichEdit *editor = nullptr;            // RichEditN, the template
        fusato::CollapsibleSplitter *splitter = nullptr;
        fusato::RichEdit *preview = nullptr;           // RichEdit11 .. RichEdit44
        QMenu *menu = nullptr;                         // PopupMenuN
        QAction *visu = nullptr;                       // visuN
        QAction *copy = nullptr;                       // CopyN
        QAction *save = nullptr;                       // SaveN
        // A double-click on the preview asks "Fermer ?" before closing.
        bool confirmClose = true;
        // Whether shutdown may write the editor back into the template file,
        // and what the file held when the editor last matched it.
        fusato::TemplateFileState templateState = fusato::TemplateFileState::NotReached;
        fusato::TemplateBaseline templateBaseline;

        // Until the controls are made: the template and the preview, whether
        // the preview was selected whole to be copied, and the template
        // editor's width.
        std::unique_ptr<QTextDocument> waitingTemplate;
        std::unique_ptr<QTextDocument> waitingPreview;
        bool previewSelected = false;
        int editorWidth = 0;
    };

    // The page of a tab index, or nullptr outside 0 to 3.
    Page *pageAt(int tabIndex);
    // The page on show, its controls made.
    Page *activePage();

    // Where the template files are; empty for beside the executable.
    QString templateDirectory() const { return m_templateDirectory; }
    void setTemplateDirectory(const QString &directory) { m_templateDirectory = directory; }
    // The settings file; empty for the one beside the executable.
    QString settingsFile() const { return m_settingsFile; }

    // The system ends the program (a logout, a shutdown): the shutdown runs
    // as at a close, unless it has run, and the program ends. Nobody is left
    // to answer a box: what failed goes to standard error.
    void endSession();
    // The display is gone and the program is about to end without its
    // shutdown: the templates are kept as at a close, without a word on
    // screen, what failed going to standard error.
    void keepTemplatesAtDisplayLoss();

    // Brings the actions' enabled and checked states up to date with the
    // focused control; runs whenever the program falls idle.
    void updateActionStates();

    // The controls, named as designed.
    fusato::ValueListEditor *ValueListEditor1 = nullptr;
    QWidget *Panel_Client = nullptr;
    QToolBar *ToolBar1 = nullptr;
    fusato::PageControl *PageControl1 = nullptr;
    QWidget *Panel4 = nullptr;
    QToolButton *btn_save = nullptr;
    QToolButton *btn_visu = nullptr;
    QToolButton *btn_copy = nullptr;
    QToolButton *Button2 = nullptr;
    fusato::CompletingComboBox *ComboBox1 = nullptr;
    fusato::CompletingComboBox *Polices = nullptr;

    QMenuBar *MainMenu1 = nullptr;
    QMenu *Fichier1 = nullptr;
    QMenu *oUTILS1 = nullptr;
    QAction *Miseenformedelalignedecommande1 = nullptr;
    QMenu *Lignedecommandestandard1 = nullptr;
    QAction *NM1 = nullptr;
    QAction *NM2 = nullptr;
    QAction *N1 = nullptr;

    // The action list.
    QAction *EditionEditCopy1 = nullptr;
    QAction *EditionEditCut1 = nullptr;
    QAction *EditionEditPaste1 = nullptr;
    QAction *EditionEditSelectAll1 = nullptr;
    QAction *EditionEditUndo1 = nullptr;
    QAction *EditionEditDelete1 = nullptr;
    QAction *FichierFileExit1 = nullptr;
    QAction *FormatRichEditBold1 = nullptr;
    QAction *FormatRichEditItalic1 = nullptr;
    QAction *FormatRichEditUnderline1 = nullptr;
    QAction *FormatRichEditStrikeOut1 = nullptr;
    QAction *FormatRichEditBullets1 = nullptr;
    QAction *FormatRichEditAlignLeft1 = nullptr;
    QAction *FormatRichEditAlignCenter1 = nullptr;
    QAction *FormatRichEditAlignRight1 = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void FormClose();

    // With Ctrl held, the optional placeholder goes in.
    void ValueListEditor1DblClick(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void RichEditClick(fusato::RichEdit &editor);
    void RichEdit11DblClick();
    void RichEdit22DblClick();
    void RichEdit33DblClick();
    void RichEdit44DblClick();

    void btn_saveClick();
    void btn_visu4Click();
    void btn_copyClick();

    void ComboBox1Change();
    void PolicesChange();

    void visu1Execute();
    void visu2Execute();
    void visu3Execute();
    void visu4Execute();
    void Save1Execute();
    void Save2Execute();
    void Save3Execute();
    void Save4Execute();
    void Copy1Execute();
    void Copy2Execute();
    void Copy3Execute();
    void Copy4Execute();

    void itre1Click();
    void ITRE2Click();
    void ITRE3Click();
    void ITRE4Click();

    void Miseenformedelalignedecommande1Click();
    void mnu_ligneclick(QAction *entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    struct ActionDesign;
    struct PageDesign;
    static const ActionDesign kActionDesigns[];
    static const PageDesign kPageDesigns[];

    QAction *createAction(const ActionDesign &design);
    void createActions();
    void createMenus();
    void createPages();
    void buildPage(Page &page);
    void createToolBar();
    void createButtons();
    void layOut();
    void setTabOrders();
    void placeInTabOrder(const Page &page);

    void run(const ActionDesign &design);
    void scheduleActionUpdate();
    bool clipboardHasText();

    static QTextDocument *templateDocument(const Page &page);
    static QTextDocument *previewDocument(const Page &page);
    int editorWidth(const Page &page) const;

    // The page commands.
    void preview(Page &page);
    fusato::PreviewResult previewAtStart(Page &page);
    void reportPreview(const Page &page, const fusato::PreviewResult &result);
    void copy(Page &page);
    void save(Page &page);
    void copyAndClose(Page &page);
    void insertField(Page &page, bool optional);
    void rename(Page &page);

    QStringList shutdown();
    QStringList keepTemplates();

    void showFirstPage(Page *page, bool focusPreview);
    void placeOnFirstShow();

    std::array<Page, 4> m_pages;
    QString m_fieldArgument;
    QString m_settingsFile;
    QString m_templateDirectory;
    QList<QPair<QAction *, const ActionDesign *>> m_commands;
    QActionGroup *m_alignGroup = nullptr;
    bool m_clipboardHasText = false;
    bool m_clipboardKnown = false;
    bool m_updatePending = false;
    bool m_shown = false;
    bool m_shutDown = false; // the shutdown's saves have run
    bool m_pagesBuiltWhenShown = false; // from the end of FormShow
};
