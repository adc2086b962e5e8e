"""What the host never serves, and which classes the toolkit covers."""

# Classes (and everything derived from them) that reach the file system,
# processes, threads, the network, settings, plugins, shared memory or the
# clipboard. The generator leaves their members out altogether, and the
# host's run-time rule refuses the objects of those that are QObjects (the
# list it compares with is generated: host/generated/restricted_classes.h).
RESTRICTED_CLASSES = [
    "QIODevice", "QProcess", "QFileSystemWatcher", "QSettings", "QLibrary",
    "QPluginLoader", "QFileSystemModel", "QDirModel", "QFileSelector",
    "QSaveFile", "QTemporaryFile", "QTranslator", "QThread", "QThreadPool",
    "QSharedMemory", "QTextBrowser", "QMovie", "QPdfWriter", "QClipboard",
    "QSessionManager", "QSocketNotifier", "QAbstractNetworkCache", "QLocalSocket",
    # Not QObjects (or not only), the same reach:
    "QDir", "QFileInfo", "QDirIterator", "QStorageInfo", "QLockFile", "QStandardPaths",
    "QDesktopServices", "QImageReader", "QImageWriter", "QTextDocumentWriter",
    "QPicture", "QPictureIO", "QPrinter", "QPrinterInfo", "QSystemSemaphore",
    "QProcessEnvironment", "QResource", "QLibraryInfo", "QCommandLineParser",
    "QEventLoop", "QEventDispatcherGlib", "QAbstractEventDispatcher", "QSemaphore",
    "QMutex", "QRecursiveMutex", "QReadWriteLock", "QWaitCondition", "QThreadStorageData",
    "QFutureWatcherBase", "QStyleFactory", "QStylePlugin", "QGenericPluginFactory",
]
# Classes whose static functions are served (the file dialogs that the user
# answers) but whose objects the host's run-time rule keeps from the program
# all the same: a dialog object could be pointed at any directory. Their
# parts (a file dialog's views, line edit and file system model) are kept
# from it too: Qt holds them by plain pointers and reaches the same files
# through them. A static file dialog runs Qt's modal loop, as a static
# message box does, with the same protection of the objects its call uses;
# the user (or the program, through the dialog's QWindow) closes it.
RESTRICTED_OBJECTS = ["QFileDialog"]

# The small geometry values that Qt passes by value: they travel as plain
# JSON arrays of their numbers, both ways, and have no handle in the host
# (the program holds them as plain C++ values). Class -> (number type, the
# numbers in wire order, as the names of Qt's accessors).
PLAIN_VALUES = {
    "QSize": ("int", ("width", "height")),
    "QSizeF": ("qreal", ("width", "height")),
    "QPoint": ("int", ("x", "y")),
    "QPointF": ("qreal", ("x", "y")),
    "QRect": ("int", ("x", "y", "width", "height")),
    "QRectF": ("qreal", ("x", "y", "width", "height")),
    "QMargins": ("int", ("left", "top", "right", "bottom")),
    "QMarginsF": ("qreal", ("left", "top", "right", "bottom")),
    "QLine": ("int", ("x1", "y1", "x2", "y2")),
    "QLineF": ("qreal", ("x1", "y1", "x2", "y2")),
}

# Bases that are neither QObjects, value classes nor items, whose members are
# served through the QObjects and value objects derived from them (a widget's
# or a pixmap's QPaintDevice metrics, a window's QSurface); they have no
# receivers of their own.
RECEIVER_BASES = ["QPaintDevice", "QSurface"]

# Items: Qt's heap objects that are not QObjects and that Qt may delete
# (graphics items, item-view items, layout items, graphics layouts, scene
# events, undo commands). The host makes them only as its own subclasses,
# whose destructor tells it, so no handle outlives its item; a pointer Qt
# made itself is refused. Each root names the family's class that the host
# keeps the pointer as.
ITEM_ROOTS = [
    "QGraphicsItem", "QGraphicsLayoutItem", "QGraphicsSceneEvent", "QLayoutItem",
    "QListWidgetItem", "QTableWidgetItem", "QTreeWidgetItem", "QUndoCommand",
]
# Families whose items belong to whatever holds them, and which that holder
# deletes: no Destroy, because the host cannot tell whether one is held.
ITEM_ROOTS_WITHOUT_DESTROY = {"QLayoutItem", "QUndoCommand"}
# Items with a virtual clone() that Qt calls to make new items; the host's
# subclass clones into its own kind, so clones are followed too.
ITEM_CLONES = {"QListWidgetItem", "QTableWidgetItem", "QTreeWidgetItem"}

# Members served by the host's own code instead of Qt's, because Qt's would
# make items the host cannot follow, or crash: (class, member, declaration type) -> (statements,
# result expression). The statements see the receiver as `self` and the
# arguments as a0, a1, ...; `Tracked<Class>` is the host's subclass of Class.
# Members that make a new QObject at the program's request and answer it:
# the answer counts as made by the program, which may release it (Qt's own
# handling of a deleted menu, action, tool bar or text item is sound).
# Overloads that take an object (QMenuBar::addMenu(QMenu*), which answers the
# menu's own action) answer an existing object and do not count.
MAKES_NEW_OBJECT = {
    ("QActionGroup", "addAction"),
    ("QGraphicsScene", "addText"),
    ("QMainWindow", "addToolBar"),
    ("QMenu", "addAction"), ("QMenu", "addMenu"), ("QMenu", "addSection"), ("QMenu", "addSeparator"),
    ("QMenuBar", "addAction"), ("QMenuBar", "addMenu"), ("QMenuBar", "addSeparator"),
    ("QToolBar", "addAction"), ("QToolBar", "addSeparator"),
}

SUBSTITUTED_MEMBERS = {
    ("QListWidget", "addItem", "void (const QString &)"): ("self->addItem(new TrackedQListWidgetItem(a0));", None),
    ("QListWidget", "addItems", "void (const QStringList &)"): (
        "for (const QString& label : a0) self->addItem(new TrackedQListWidgetItem(label));", None),
    ("QListWidget", "insertItem", "void (int, const QString &)"): ("self->insertItem(a0, new TrackedQListWidgetItem(a1));", None),
    ("QListWidget", "insertItems", "void (int, const QStringList &)"): (
        "int row = std::clamp(a0, 0, self->count());\n"
        "  for (const QString& label : a1) self->insertItem(row++, new TrackedQListWidgetItem(label));", None),
    ("QGraphicsScene", "addEllipse", "QGraphicsEllipseItem *(const QRectF &, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsEllipseItem(a0);\n  item->setPen(a1);\n  item->setBrush(a2);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addEllipse", "QGraphicsEllipseItem *(qreal, qreal, qreal, qreal, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsEllipseItem(a0, a1, a2, a3);\n  item->setPen(a4);\n  item->setBrush(a5);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addRect", "QGraphicsRectItem *(const QRectF &, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsRectItem(a0);\n  item->setPen(a1);\n  item->setBrush(a2);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addRect", "QGraphicsRectItem *(qreal, qreal, qreal, qreal, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsRectItem(a0, a1, a2, a3);\n  item->setPen(a4);\n  item->setBrush(a5);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addLine", "QGraphicsLineItem *(const QLineF &, const QPen &)"): (
        "auto* item = new TrackedQGraphicsLineItem(a0);\n  item->setPen(a1);\n  self->addItem(item);", "item"),
    ("QGraphicsScene", "addLine", "QGraphicsLineItem *(qreal, qreal, qreal, qreal, const QPen &)"): (
        "auto* item = new TrackedQGraphicsLineItem(a0, a1, a2, a3);\n  item->setPen(a4);\n  self->addItem(item);",
        "item"),
    ("QGraphicsScene", "addPath", "QGraphicsPathItem *(const QPainterPath &, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsPathItem(a0);\n  item->setPen(a1);\n  item->setBrush(a2);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addPolygon", "QGraphicsPolygonItem *(const QPolygonF &, const QPen &, const QBrush &)"): (
        "auto* item = new TrackedQGraphicsPolygonItem(a0);\n  item->setPen(a1);\n  item->setBrush(a2);\n"
        "  self->addItem(item);", "item"),
    ("QGraphicsScene", "addPixmap", "QGraphicsPixmapItem *(const QPixmap &)"): (
        "auto* item = new TrackedQGraphicsPixmapItem(a0);\n  self->addItem(item);", "item"),
    # Changing the pattern, its syntax, case or greediness drops the match
    # state, which matchedLength and both overloads of pos read unchecked;
    # captureCount makes it again (cap and capturedTexts make it
    # themselves).
    ("QRegExp", "matchedLength", "int () const"): ("self->captureCount();", "self->matchedLength()"),
    ("QRegExp", "pos", "int (int) const"): ("self->captureCount();", "self->pos(a0)"),
    ("QRegExp", "pos", "int (int)"): ("self->captureCount();", "self->pos(a0)"),
    # An item points each transformation back at itself, and deletes those
    # it lists when it goes; one it drops from its list kept pointing at it
    # after it went (host/operations/item_transformations.h).
    ("QGraphicsItem", "setTransformations", "void (const QList<QGraphicsTransform *> &)"): (
        "setItemTransformations(self, a0);", None),
    # A grab of no pixels answers Qt's null pixmap without painting into it
    # (host/operations/generated_call.h, grabsNoPixels).
    ("QWidget", "grab", "QPixmap (const QRect &)"): (
        "", "grabsNoPixels(self, a0) ? QPixmap() : self->grab(a0)"),
    ("QPixmap", "grabWidget", "QPixmap (QObject *, const QRect &)"): (
        "", "grabsNoPixels(a0, a1) ? QPixmap() : QPixmap::grabWidget(a0, a1)"),
    ("QPixmap", "grabWidget", "QPixmap (QObject *, int, int, int, int)"): (
        "", "grabsNoPixels(a0, QRect(a1, a2, a3, a4)) ? QPixmap() : QPixmap::grabWidget(a0, a1, a2, a3, a4)"),
    # Qt deletes a replaced viewport with the widgets it had placed in it,
    # and item views and text edits went on using what it deleted
    # (host/operations/scroll_area_viewports.h).
    ("QAbstractScrollArea", "setViewport", "void (QWidget *)"): ("replaceViewport(self, a0);", None),
    # So is the context an OpenGL context shares with
    # (host/operations/share_contexts.h).
    ("QOpenGLContext", "setShareContext", "void (QOpenGLContext *)"): (
        "self->setShareContext(a0);\n  followShareContext(self);", None),
    # So are a tab widget's corner widgets (host/operations/corner_widgets.h).
    ("QTabWidget", "setCornerWidget", "void (QWidget *, Qt::Corner)"): (
        "setFollowedCornerWidget(self, a0, a1);", None),
    ("QEventTransition", "setEventSource", "void (QObject *)"): (
        "self->setEventSource(a0);\n  followEventSource(self);", None),
    # An image whose pixels index a colour table is transformed through
    # Qt's painter from a copy of its pixels without that table when its
    # device pixel ratio is not 1, and Qt reads the table it did not copy;
    # an image without colours (a new Indexed8 image, or one whose table
    # the program emptied) is read the same way (host/operations/indexed_images.h).
    **{("QImage", "transformed", f"QImage (const {matrix} &, Qt::TransformationMode) const"): (
        "", "transformedImage(*self, QTransform(a0), a1)") for matrix in ("QMatrix", "QTransform")},
    **{("QPixmap", "transformed", f"QPixmap (const {matrix} &, Qt::TransformationMode) const"): (
        "", "transformedPixmap(*self, QTransform(a0), a1)") for matrix in ("QMatrix", "QTransform")},
    **{("QBitmap", "transformed", f"QBitmap (const {matrix} &) const"): (
        "", "QBitmap(transformedPixmap(*self, QTransform(a0), Qt::FastTransformation))")
       for matrix in ("QMatrix", "QTransform")},
    ("QGraphicsScene", "addSimpleText", "QGraphicsSimpleTextItem *(const QString &, const QFont &)"): (
        "auto* item = new TrackedQGraphicsSimpleTextItem(a0);\n  item->setFont(a1);\n  self->addItem(item);",
        "item"),
}

# Statements run right after the host constructs one of these classes
# (`object` is the new object), so that the items it makes later are the
# host's own: a tree's header item, a table's item prototype.
AFTER_CONSTRUCTION = {
    "QTreeWidget": "object->setHeaderItem(new TrackedQTreeWidgetItem(*object->headerItem()));",
    "QTableWidget": "object->setItemPrototype(new TrackedQTableWidgetItem());",
    # A transition's event source is a plain pointer; the host clears it
    # when the source goes.
    **{transition: "followEventSource(object);"
       for transition in ("QEventTransition", "QMouseEventTransition", "QKeyEventTransition")},
}

# Members that the host serves with code of its own
# (host/operations/hand_written_members.h) instead of a generated call; the
# generator points their entries of the dispatch at these functions, which
# read the arguments, check them and answer as the program's first
# operations always have: (class, member) -> (function, why).
HAND_WRITTEN_MEMBERS = {
    ("QWidget", "setLayout"): (
        "setLayoutChecked", "refuses a layout that holds the widget or one of its ancestors (a parent cycle)"),
    ("QMainWindow", "setCentralWidget"): (
        "setCentralWidgetChecked", "refuses the window or an ancestor, and takes a replaced central widget out "
                                   "first, so that Qt does not delete a widget the program holds"),
    ("QBoxLayout", "addWidget"): (
        "addWidgetChecked", "refuses the layout's own widget or an ancestor, and follows the widget"),
    ("QBoxLayout", "addLayout"): (
        "addLayoutChecked", "refuses the layout itself, an ancestor, or a layout holding the layout's widget"),
    ("QDialog", "exec"): (
        "execWithoutBlocking", "answers when the dialog finishes, instead of blocking the GUI thread in Qt's modal loop"),
}

# Members whose answer Qt makes of exactly the result's class and never null
# (the window's own menu bar, a new menu or action, a pixmap rendered by
# value): the client refuses any other answer, a derived class or null
# included, as it does a constructor's: (class, wire name).
EXACT_OBJECT_ANSWERS = {
    ("QMainWindow", "MenuBar"),
    ("QMenuBar", "AddMenu2"),
    ("QMenu", "AddAction"),
    ("QIcon", "Pixmap2"),
}

# Members that only Qt's meta-object system can serve, each with the reason
# the generated call cannot: (class, wire name) -> (argument count, the
# meta-object member it stands for, why). The member is "property:<name>"
# (read with no argument, written with one) or a slot's full signature. Their
# entries of the dispatch, in the class and in every class derived from it,
# go to the host's meta-object call (host/operations/generic_operation.h),
# which serves exactly that member (host/generated/meta_object_members.cpp).
META_OBJECT_MEMBERS = {
    ("QCoreApplication", "ApplicationName"): (
        0, "property:applicationName", "a static member, read through the application object as its property"),
    ("QLabel", "Pixmap"): (
        0, "property:pixmap", "Qt's member answers a pointer into the label, which the host cannot follow; "
                              "the property answers a copy, as a pixmap value object"),
    ("QColorDialog", "Done"): (
        1, "done(int)", "QColorDialog redeclares QDialog's public slot done() as protected; the slot "
                        "stays public to the meta-object system"),
}

# Members that move their receiver under another parent, named by (class,
# member): the host refuses a new parent that would close a cycle, and a
# receiver that the program may not release (host/operations/reparenting.h),
# instead of the check that an object argument is no ancestor of the
# receiver, which would refuse moving a widget up. A widget's own window is
# Qt's: moved under another window, it was deleted with that window and again
# with its widget.
REPARENTING_MEMBERS = {("QWidget", "setParent"), ("QWindow", "setParent")}

# Members that take an object argument as the receiver's own: they make it a
# child of the receiver (or of the receiver's widget) or delete it with the
# receiver or when it is replaced, so releasing the receiver, or its parent,
# deletes the argument too. Only what the program may release may be given
# away so (host/operations/object_release.h): the application's style set on
# a scene went with the scene, a text edit's viewport set as a scroll area's
# widget went with the scroll area, and Qt went on using them. (class,
# member) -> the parameters taken, by name (a0, a1, ... where the header
# names none), in every overload that has them; a list's objects must also
# each be listed once, or Qt deletes one twice. The hand-written layout and
# window members (HAND_WRITTEN_MEMBERS) apply the same rule themselves.
_WIDGET_TAKERS = {
    "QAbstractScrollArea": ("setViewport", "setCornerWidget", "addScrollBarWidget"),
    "QScrollArea": ("setWidget",), "QColumnView": ("setPreviewWidget",),
    "QGraphicsScene": ("addWidget",), "QGraphicsProxyWidget": ("setWidget",),
    "QMdiArea": ("addSubWindow",), "QMdiSubWindow": ("setWidget",),
    "QTabWidget": ("addTab", "insertTab"), "QTabBar": ("setTabButton",),
    "QToolBar": ("addWidget", "insertWidget"), "QToolBox": ("addItem", "insertItem"),
    "QSplitter": ("addWidget", "insertWidget", "replaceWidget"),
    "QStatusBar": ("addWidget", "addPermanentWidget", "insertWidget", "insertPermanentWidget"),
    "QTreeWidget": ("setItemWidget",), "QListWidget": ("setItemWidget",), "QAbstractItemView": ("setIndexWidget",),
    "QWizard": ("setSideWidget",), "QDockWidget": ("setWidget", "setTitleBarWidget"),
    "QBoxLayout": ("insertWidget",),
}
ADOPTING_MEMBERS = {
    **{(cls, member): ("widget",) for cls, members in _WIDGET_TAKERS.items() for member in members},
    ("QGraphicsScene", "setStyle"): ("style",),
    ("QAbstractScrollArea", "setHorizontalScrollBar"): ("scrollbar",),
    ("QAbstractScrollArea", "setVerticalScrollBar"): ("scrollbar",),
    ("QComboBox", "setLineEdit"): ("edit",),
    ("QComboBox", "setView"): ("itemView",),
    ("QComboBox", "setItemDelegate"): ("delegate",),
    ("QDialogButtonBox", "addButton"): ("button",),
    ("QMessageBox", "addButton"): ("button",),
    ("QMessageBox", "setCheckBox"): ("cb",),
    ("QMainWindow", "setMenuBar"): ("menubar",),
    ("QMainWindow", "setMenuWidget"): ("menubar",),
    ("QMainWindow", "setStatusBar"): ("statusbar",),
    ("QMainWindow", "addToolBar"): ("toolbar",),
    ("QMainWindow", "insertToolBar"): ("toolbar",),
    ("QMainWindow", "addDockWidget"): ("dockwidget",),
    ("QMdiSubWindow", "setSystemMenu"): ("systemMenu",),
    ("QMenuBar", "setCornerWidget"): ("w",),
    ("QTabWidget", "setCornerWidget"): ("w",),
    ("QStackedWidget", "addWidget"): ("w",),
    ("QStackedWidget", "insertWidget"): ("w",),
    ("QTableWidget", "setCellWidget"): ("widget",),
    ("QTreeView", "setHeader"): ("header",),
    ("QTableView", "setHorizontalHeader"): ("header",),
    ("QTableView", "setVerticalHeader"): ("header",),
    ("QProgressDialog", "setBar"): ("bar",),
    ("QProgressDialog", "setCancelButton"): ("button",),
    ("QProgressDialog", "setLabel"): ("label",),
    ("QWizard", "addPage"): ("page",),
    ("QWizard", "setPage"): ("page",),
    ("QWizard", "setButton"): ("button",),
    ("QWidgetAction", "setDefaultWidget"): ("w",),
    ("QWidget", "setGraphicsEffect"): ("effect",),
    ("QGraphicsItem", "setGraphicsEffect"): ("effect",),
    ("QGraphicsItem", "setTransformations"): ("transformations",),
    ("QState", "addTransition"): ("transition",),
    ("QTextDocument", "setDocumentLayout"): ("layout",),
    # Layouts make the widgets they are given children of their own widget,
    # and the layouts children of themselves.
    ("QLayout", "addWidget"): ("w",),
    ("QLayout", "replaceWidget"): ("to",),
    ("QLayout", "setMenuBar"): ("w",),
    ("QStackedLayout", "addWidget"): ("w",),
    ("QStackedLayout", "insertWidget"): ("w",),
    ("QBoxLayout", "insertLayout"): ("layout",),
    ("QGridLayout", "addWidget"): ("w", "a0"),
    ("QGridLayout", "addLayout"): ("a0",),
    ("QFormLayout", "addRow"): ("label", "field", "widget", "layout"),
    ("QFormLayout", "insertRow"): ("label", "field", "widget", "layout"),
    ("QFormLayout", "setWidget"): ("widget",),
    ("QFormLayout", "setLayout"): ("layout",),
}

# Members that delete an object argument (const members among them): only
# what the program may release may be given to them
# (host/operations/object_release.h, refuseDeletion). An item delegate's
# destroyEditor deleted the desktop widget, which Qt went on using.
# (class, member) -> the parameters deleted, by name.
DELETING_MEMBERS = {
    ("QAbstractItemDelegate", "destroyEditor"): ("editor",),
}

# Setters that delete the object they replace without first asking whether
# the new one is another: given the object they hold, Qt deletes it and goes
# on with what it deleted (a completer made from a list of texts, given its
# own model again, read the model it had just deleted). The host refuses
# that one object with one line (host/operations/object_release.h,
# refuseReplacedObject); Qt's other setters return early for it themselves.
# (class, member) -> (the parameter, the object the member deletes when it
# replaces it, as a C++ expression over `self`; null where Qt keeps it).
REPLACING_MEMBERS = {
    # The old model goes only when it is the completer's own child.
    ("QCompleter", "setModel"): ("c", "childOf(self->model(), self)"),
    # The old delegate goes whoever it belongs to.
    ("QComboBox", "setItemDelegate"): ("delegate", "self->itemDelegate()"),
}

# Members refused by name, as (class or "*", member): they write files, load
# code, run the application's own event loop or a modal loop that the host
# serves differently, or destroy the host.
REFUSED_MEMBERS = {
    ("*", "save"): "writes a file",
    ("*", "exec"): "runs a modal event loop (the host serves \"Exec\" of dialogs itself)",
    ("*", "exec_"): "runs a modal event loop",
    ("QCoreApplication", "exit"): "ends the host",
    ("QCoreApplication", "quit"): "ends the host",
    ("QCoreApplication", "processEvents"): "re-enters the event loop",
    ("QCoreApplication", "sendPostedEvents"): "re-enters the event loop",
    ("QCoreApplication", "addLibraryPath"): "loads plugins",
    ("QCoreApplication", "setLibraryPaths"): "loads plugins",
    ("QCoreApplication", "removeLibraryPath"): "loads plugins",
    ("QCoreApplication", "libraryPaths"): "reveals the file system",
    ("QCoreApplication", "applicationFilePath"): "reveals the file system",
    ("QCoreApplication", "applicationDirPath"): "reveals the file system",
    ("QCoreApplication", "setSetuidAllowed"): "process rights",
    ("QApplication", "setStyle"): "may load a style plugin",
    ("QProxyStyle", "QProxyStyle"): "may load a style plugin",
    ("QGuiApplication", "setPlatformPanel"): "platform",
    ("QFileDialog", "saveFileContent"): "writes the program's bytes to a file",
    ("QFontDatabase", "addApplicationFont"): "reads a file",
    ("QFontDatabase", "removeApplicationFont"): "font store",
    ("QFontDatabase", "removeAllApplicationFonts"): "font store",
    ("QObject", "disconnect"): "cuts connections the host and Qt made themselves (the host's watch of the object)",
    ("QObject", "moveToThread"): "threads",
    ("QObject", "thread"): "threads",
    ("QObject", "setParent"): "may close a parent cycle, which hangs Qt",
    ("QObject", "dumpObjectTree"): "writes to the host's output",
    ("QObject", "dumpObjectInfo"): "writes to the host's output",
    ("QWidget", "grabKeyboard"): "takes the desktop's keyboard",
    ("QWidget", "grabMouse"): "takes the desktop's mouse",
    ("QWidget", "effectiveWinId"): "native handle",
    ("QWidget", "winId"): "native handle",
    ("QWidget", "find"): "native handle",
    ("QWidget", "createWindowContainer"): "native handle",
    ("QWindow", "fromWinId"): "native handle",
    ("QCursor", "setPos"): "moves the desktop's pointer",
    ("QTimer", "singleShot"): "template or function pointer",
    ("QVariant", "data"): "raw buffer",
    ("QGestureEvent", "QGestureEvent"): "holds gestures, which may go first",
    ("QGraphicsScene", "createItemGroup"): "Qt makes the group itself; construct a QGraphicsItemGroup instead",
    ("QGraphicsScene", "destroyItemGroup"): "deletes a group that Qt may have made itself",
    ("QTableWidget", "setItemPrototype"): "the host keeps the prototype, so that it follows the items a table makes",
    ("QTableWidget", "itemPrototype"): "the host keeps the prototype, so that it follows the items a table makes",
    ("QVariant", "constData"): "raw buffer",
    ("QTextDocument", "object"): "reads the document's object table at an index Qt does not check, "
                                 "and the document tells no count to check it against",
    ("QCompleter", "setPopup"): "the completer takes the view as its own, keeps it by a plain pointer and "
                                "deletes it, while the program still holds it and may release it first",
    ("QColormap", "initialize"): "sets up Qt's global colour maps, which the application owns",
    ("QColormap", "cleanup"): "frees Qt's global colour maps while the application still uses them",
    ("QErrorMessage", "qtHandler"): "replaces the process's message handler, through which the host reports Qt's warnings",
    # A table lives in its document's text, which holds its cells; one made
    # outside it has none, and its members read cells that are not there.
    ("QTextTable", "QTextTable"): "a table outside its document's text has no cells; a cursor's insertTable "
                                  "makes one in the text",
    # So is a frame: one made outside the text is no object of its document,
    # and setting its format wrote the document's object at index -1.
    ("QTextFrame", "QTextFrame"): "a frame outside its document's text is no object of the document; a cursor's "
                                  "insertFrame makes one in the text",
    # A layout makes its own items for the widgets added to it and drops
    # them when a widget goes; a free-standing one would dangle.
    ("QWidgetItem", "QWidgetItem"): "holds a plain pointer to its widget, which Qt reads after the widget goes",
    ("QWidgetItemV2", "QWidgetItemV2"): "holds a plain pointer to its widget, which Qt reads after the widget goes",
    # Qt fills these in while it delivers an event; one the program made
    # would keep a plain pointer that the widget's or the data's end leaves
    # dangling.
    ("QGraphicsSceneEvent", "setWidget"): "holds a plain pointer to the widget, which Qt reads after the widget goes",
    ("QGraphicsSceneDragDropEvent", "setSource"): "holds a plain pointer to the widget, which Qt reads after the widget goes",
    ("QGraphicsLayoutItem", "setParentLayoutItem"): "a plain pointer that the parent's end leaves dangling; "
                                                     "Qt sets it when a layout or widget takes the item",
    ("QGraphicsSceneDragDropEvent", "setMimeData"): "holds a plain pointer to the data, which Qt reads after the data goes",
    # Obsolete since Qt 4; the dialog's size hint and showExtension read the
    # extension through a plain pointer after the program released it.
    ("QDialog", "setExtension"): "holds a plain pointer to the extension, which the dialog reads after the widget goes",
    # The desktop's window type is refused wherever window flags are taken;
    # a desktop widget of the program's own has it too, and widgets placed
    # in one crashed when a child of theirs went.
    ("QDesktopWidget", "QDesktopWidget"): "Qt makes the application's one desktop widget "
                                          "(QApplication::desktop answers it)",
    # Obsolete too (QPropertyAnimation animates items that are objects); the
    # animation moved its item, and answered it, after the item went.
    ("QGraphicsItemAnimation", "setItem"): "holds a plain pointer to the item, which the animation uses after the "
                                           "item goes",
}

# Positions and sizes of widgets, windows, layouts, popups and tool tips
# stay within Qt's bound on a widget's size (host/operations/
# window_coordinates.h): Qt sums them in int, and a sum that wrapped (a
# dialog centred over a window at x = -2^31) laid a dialog out to nothing,
# which Qt drew through null. (class, member) or (class, member, declaration
# type) -> (the C++ condition over the arguments a0, a1, ..., the refusal's
# text), checked after the member's precondition.
_WINDOW_COORDINATE_WHY = "positions and sizes must be within 16777215 pixels either way"
WINDOW_COORDINATES = {
    key: (f"isWindowCoordinate({', '.join(parameters)})", _WINDOW_COORDINATE_WHY)
    for key, parameters in {
        ("QWidget", "move", "void (int, int)"): ("a0", "a1"),
        ("QWidget", "move", "void (const QPoint &)"): ("a0",),
        ("QWidget", "resize", "void (int, int)"): ("a0", "a1"),
        ("QWidget", "resize", "void (const QSize &)"): ("a0",),
        ("QWidget", "setGeometry", "void (int, int, int, int)"): ("a0", "a1", "a2", "a3"),
        ("QWidget", "setGeometry", "void (const QRect &)"): ("a0",),
        ("QWidget", "scroll", "void (int, int, const QRect &)"): ("a0", "a1", "a2"),
        ("QRubberBand", "move", "void (int, int)"): ("a0", "a1"),
        ("QRubberBand", "move", "void (const QPoint &)"): ("a0",),
        ("QRubberBand", "resize", "void (int, int)"): ("a0", "a1"),
        ("QRubberBand", "resize", "void (const QSize &)"): ("a0",),
        ("QRubberBand", "setGeometry", "void (int, int, int, int)"): ("a0", "a1", "a2", "a3"),
        ("QRubberBand", "setGeometry", "void (const QRect &)"): ("a0",),
        ("QWindow", "setPosition", "void (int, int)"): ("a0", "a1"),
        ("QWindow", "setPosition", "void (const QPoint &)"): ("a0",),
        ("QWindow", "resize", "void (int, int)"): ("a0", "a1"),
        ("QWindow", "resize", "void (const QSize &)"): ("a0",),
        ("QWindow", "setGeometry", "void (int, int, int, int)"): ("a0", "a1", "a2", "a3"),
        ("QWindow", "setGeometry", "void (const QRect &)"): ("a0",),
        **{("QWindow", name): ("a0",) for name in ("setFramePosition", "setX", "setY", "setWidth", "setHeight")},
        # A layout places its widgets within the rectangle it is given.
        **{(layout, "setGeometry"): ("a0",)
           for layout in ("QLayoutItem", "QLayout", "QBoxLayout", "QFormLayout", "QGridLayout", "QStackedLayout",
                          "QSpacerItem", "QWidgetItem")},
        ("QMenu", "popup"): ("a0",),
        ("QToolTip", "showText", "void (const QPoint &, const QString &, QWidget *)"): ("a0",),
        ("QToolTip", "showText", "void (const QPoint &, const QString &, QWidget *, const QRect &)"): ("a0", "a3"),
        ("QToolTip", "showText", "void (const QPoint &, const QString &, QWidget *, const QRect &, int)"): (
            "a0", "a3"),
        ("QWhatsThis", "showText"): ("a0",),
    }.items()
}
# Scrolling a widget moves its children by as much, again on each scroll.
WINDOW_COORDINATES[("QWidget", "scroll", "void (int, int)")] = (
    "scrollsWithinWindowCoordinates(*self, a0, a1)", "the widget's children would be scrolled past 16777215 pixels")

# Members that Qt serves only in some states of their receiver or values of
# their arguments, and crashes in the others: (class, member) or (class,
# member, declaration type) for one overload -> (the C++
# condition under which the call goes to Qt, the refusal's text). The
# condition sees the receiver as `self` and the arguments as a0, a1, ...
MEMBER_PRECONDITIONS = {
    # QIcon::setIsMask dereferences the private part that detach() has just
    # dropped when the icon's engine is null (a theme icon that was not found).
    ("QIcon", "setIsMask"): ("!self->isNull()", "a null icon has no mask"),
    # QTextCursor::document reads the private part, which a cursor made
    # without a document does not have.
    ("QTextCursor", "document"): ("!self->isNull()", "a null cursor has no document"),
    # Inserting an image adds it to the cursor's document as a resource,
    # through the same unchecked read of the private part.
    ("QTextCursor", "insertImage", "void (const QImage &, const QString &)"): (
        "!self->isNull()", "a null cursor has no document"),
    # QWidget::mapTo and mapFrom climb from the receiver to the widget given
    # and dereference null when it is not one of the receiver's parents.
    ("QWidget", "mapTo"): ("isOnParentChain<QWidget>(self, a0)", "the widget is not the receiver or a parent of it"),
    ("QWidget", "mapFrom"): ("isOnParentChain<QWidget>(self, a0)", "the widget is not the receiver or a parent of it"),
    # QPalette keeps the current group as an index into its groups' brushes;
    # Current and All are no group of their own and index past them.
    # A QStackedLayout deletes every item added to it that is not a widget:
    # made inside one, a new layout was deleted before its constructor returned.
    ("QStackedLayout", "QStackedLayout", "void (QLayout *)"): (
        "qobject_cast<const QStackedLayout*>(a0) == nullptr", "a stacked layout holds only widgets"),
    # Diffusing the alpha of an image of 64-bit pixels writes past the end
    # of the error lines Qt sizes for 32-bit ones.
    ("QImage", "createAlphaMask"): (
        "self->depth() <= 32 || (a0 & Qt::AlphaDither_Mask) != Qt::DiffuseAlphaDither",
        "an image of 64-bit pixels has no diffused alpha mask"),
    # A focus frame becomes a child of its widget's parent: given a widget
    # that descends from the frame, it became its own ancestor.
    ("QFocusFrame", "setWidget"): (
        "a0 == nullptr || !isOnParentChain<QWidget>(a0, self)",
        "the widget is the focus frame itself or one of its descendants"),
    # A graphics view scrolls over its scene's rectangle with int scroll
    # bars: a rectangle reaching int's limit left a bar whose range Qt's
    # style divided by zero when it painted it. Scene rectangles keep to the
    # coordinates the paths keep to (host/operations/coordinate_bounds.h).
    **{(cls, member, signature): (condition, "a scene rectangle must be finite and within 1e9 either way")
       for cls, member in (("QGraphicsScene", "QGraphicsScene"), ("QGraphicsScene", "setSceneRect"),
                           ("QGraphicsView", "setSceneRect"))
       for signature, condition in (
           ("void (const QRectF &)" if member == "setSceneRect" else "void (const QRectF &, QObject *)",
            "isSceneRectangle(a0)"),
           ("void (qreal, qreal, qreal, qreal)" if member == "setSceneRect"
            else "void (qreal, qreal, qreal, qreal, QObject *)", "isSceneRectangle(QRectF(a0, a1, a2, a3))"))},
    # Qt stacks an item among its parent's children, or among its scene's
    # top-level items, by the two items' places in that list: a top-level
    # sibling of another scene has its place in another list, and Qt moved
    # the list's entries by it, out of bounds.
    ("QGraphicsItem", "stackBefore"): (
        "a0 == nullptr || (a0->parentItem() == self->parentItem() && a0->scene() == self->scene())",
        "the sibling must have the item's parent and be in the item's scene"),
    # A scroller scrolls a widget or a graphics object, and Qt takes its
    # target for one: a scroller made for another object (an effect) broke
    # the heap when the target went.
    **{("QScroller", name): (
        "a0 == nullptr || a0->isWidgetType() || qobject_cast<const QGraphicsObject*>(a0) != nullptr",
        "a scroller's target is a widget or a graphics object") for name in ("scroller", "grabGesture")},
    # A completer pops its list up beside its widget, which it reads
    # unchecked; and its own completion model as its source model recursed.
    ("QCompleter", "complete"): (
        "self->widget() != nullptr || self->completionMode() == QCompleter::InlineCompletion",
        "a completer without a widget has nowhere to show its completions"),
    ("QCompleter", "setModel"): (
        "a0 == nullptr || a0 != self->completionModel()", "a completer's own completion model is no source for it"),
    # Tab order between graphics widgets lives in their scene, which Qt
    # reads unchecked when the first is a panel outside any scene.
    ("QGraphicsWidget", "setTabOrder"): (
        "(a0 ? a0->scene() : a1 ? a1->scene() : nullptr) != nullptr", "the widgets are in no scene"),
    # A failed load leaves a pixmap null but with data of its own, which a
    # copy (transformed, a brush's texture) shares; detaching it copies
    # nothing and then counts the detach on a null pointer. Each of these
    # detaches first.
    **{("QPixmap", name): ("!self->isNull() || self->isDetached() || self->handle() == nullptr",
                           "a null pixmap shared with another cannot be detached")
       for name in ("detach", "convertFromImage", "setMask")},
    # A graphics layout keeps its parent as a plain pointer. Qt clears it
    # when the layout holding the item, or the widget holding the layout,
    # goes; a parent layout that the item was never added to leaves it
    # dangling.
    **{(layout, layout, "void (QGraphicsLayoutItem *)"): (
        "a0 == nullptr || !a0->isLayout()", "a graphics layout's parent is a widget; add it to a layout instead")
       for layout in ("QGraphicsLinearLayout", "QGraphicsGridLayout", "QGraphicsAnchorLayout")},
    ("QGraphicsLinearLayout", "QGraphicsLinearLayout", "void (Qt::Orientation, QGraphicsLayoutItem *)"): (
        "a1 == nullptr || !a1->isLayout()", "a graphics layout's parent is a widget; add it to a layout instead"),
    # Grabbing paints the rectangle asked for (a negative size: up to the
    # widget's edge) into a pixmap of its size, whose edges overflow int
    # near its limits; one that begins past the widget's edge reaches back
    # to it, and Qt paints into the null pixmap of that negative size.
    ("QWidget", "grab"): ("isGrabbable(self, a0)", "the rectangle to grab must lie within 4096 pixels of the widget"),
    ("QPixmap", "grabWidget", "QPixmap (QObject *, const QRect &)"): (
        "isGrabbable(a0, a1)", "the rectangle to grab must lie within 4096 pixels of the widget"),
    ("QPixmap", "grabWidget", "QPixmap (QObject *, int, int, int, int)"): (
        "isGrabbable(a0, QRect(a1, a2, a3, a4))", "the rectangle to grab must lie within 4096 pixels of the widget"),
    # The global strut is the least size of every interactive widget of the
    # process: thousands of pixels make every dialog Qt lays out (a file or
    # message box) many times that, past what its layout's sums and its
    # window's backing store hold. A strut is a finger's size.
    ("QApplication", "setGlobalStrut"): (
        "a0.width() <= 1024 && a0.height() <= 1024",
        "the global strut must be at most 1024 pixels a side"),
    # The slider's range, max - min, is computed in int: past its limits it
    # wraps, and Qt divides by what it wrapped to.
    **{("QStyle", name): ("static_cast<long long>(a1) - a0 <= std::numeric_limits<int>::max()",
                          "the range from min to max must fit in an int")
       for name in ("sliderPositionFromValue", "sliderValueFromPosition")},
    # Showing a what's-this text first deletes the popup that shows the last
    # one, which a popup given as the text's widget then was.
    ("QWhatsThis", "showText"): ("a2 == nullptr || a2->windowType() != Qt::Popup",
                                 "the widget is a popup, which showing the text may close"),
    # Overriding the flags tells neither the widget nor the window system:
    # a window overridden to a child type (or a child to a window type) is
    # then made and shown as the other, and Qt reads the parent it lacks.
    ("QWidget", "overrideWindowFlags"): (
        "static_cast<Qt::WindowType>(static_cast<int>(a0 & Qt::WindowType_Mask)) == self->windowType()",
        "overriding the flags keeps the widget's window type (setWindowFlags changes it)"),
    # A path added to itself doubles: some thirty such calls are gigabytes.
    # A path holds at most as many elements as a polygon has points.
    **{("QPainterPath", name): (
        "static_cast<long long>(self->elementCount()) + a0.elementCount() <= kMaxElements",
        "the path would grow past 1048576 elements") for name in ("addPath", "connectPath")},
    # Attributes that Qt sets itself, as its record of the widget's state in
    # the window system: a group box marked visible, never shown, was closed
    # by closeAllWindows through a window it did not have. A widget painted
    # on screen is painted through a paint engine of its own, which no
    # widget of the host's has. And a widget that tells its parent nothing
    # of its going is refused by the members that keep one
    # (host/operations/object_release.h): one that turned that attribute on
    # while kept stayed in its keeper's list after it was deleted.
    ("QWidget", "setAttribute"): (
        "isSettableWidgetAttribute(a0) && (a0 != Qt::WA_NoChildEventsForParent || !a1)",
        "the attribute is Qt's own record of the widget's state, or asks for a paint engine of the widget's own, "
        "or would stop the widget telling its parent of its coming and going, which a layout or another keeper "
        "of it must hear"),
    ("QPalette", "setCurrentColorGroup"): (
        "a0 < QPalette::NColorGroups", "the current colour group must be Active, Disabled or Inactive"),
    # Qt makes no table of zero rows or columns, but one of a negative
    # number of cells for a negative count.
    ("QTextCursor", "insertTable"): ("a0 >= 0 && a1 >= 0", "a table has no negative number of rows or columns"),
    # A table format can be any format under the table's name
    # (QTextFormat::toTableFormat keeps the type): Qt then makes no table
    # object for the table's text and reads the one it did not make.
    ("QTextCursor", "insertTable", "QTextTable *(int, int, const QTextTableFormat &)"): (
        "a0 >= 0 && a1 >= 0 && a2.isTableFormat()",
        "a table has no negative number of rows or columns, and its format must be a table format"),
    # Qt inserts and removes rows and columns around merged cells unsoundly
    # (appending a column beside a cell spanning every column, removing rows
    # through one): rows are left without the cells its layout then reads.
    # Resizing to no columns removes the table, then goes on to resize its
    # rows in the table it removed; removeRows(0, rows()) removes a table.
    ("QTextTable", "resize"): (
        "a0 >= 1 && a1 >= 1 && !hasMergedCells(self)",
        "a table keeps at least one row and one column, and is resized only while none of its cells is merged"),
    **{("QTextTable", name): ("!hasMergedCells(self)", "a table's rows and columns change only while none of its "
                                                      "cells is merged: split them first")
       for name in ("insertRows", "insertColumns", "appendRows", "appendColumns", "removeRows", "removeColumns")},
    # A cell split into no rows or no columns leaves the table's grid
    # without the cells Qt lays out next.
    ("QTextTable", "splitCell"): ("a2 >= 1 && a3 >= 1", "a cell splits into at least one row and one column"),
    # A frame's format is its table's format too: a table given one that is
    # no table format, or another number of columns, reads its cells by a
    # column count they do not have (QTextTable::setFormat keeps the count).
    ("QTextFrame", "setFrameFormat"): (
        "fitsFrame(self, a0)", "a frame's format must be of its kind: a table's a table format with the table's "
                                "number of columns, another frame's no table format"),
    # A frame inserted with a table format is made a table without cells;
    # with a format that is no frame format, no frame is made, and Qt reads
    # the one it did not make.
    ("QTextCursor", "insertFrame"): (
        "a0.isFrameFormat() && !a0.isTableFormat()",
        "the format must be a frame format, and no table format: a table is inserted with insertTable"),
}

# Image, icon and font members whose sizes the host bounds (-1 to 4096
# pixels a side), so that no call makes it allocate gigabytes.
PIXEL_SIZE_CLASSES = {"QPixmap", "QImage", "QBitmap", "QIcon", "QPixmapCache", "QFont"}
PIXEL_SIZE_PARAMETERS = {"w", "h", "width", "height", "extent", "size", "pointSize"}
# Members of those classes whose every numeric parameter is a pixel size.
PIXEL_SIZE_MEMBERS = {("QFont", "setPointSize"), ("QFont", "setPixelSize"), ("QFont", "setPointSizeF")}
# Value parameters of those classes that are checked as pixel sizes.
PIXEL_SIZE_VALUES = {"QSize", "QSizeF"}

# Values that point into another object (a model index into its model, a
# text block into its document). The host keeps each in a form that Qt keeps
# up to date (host/operations/followed_values.h), so that it never
# dangles; the rules below make every use check it before Qt sees it.
FOLLOWED_VALUES = {
    "QModelIndex": "kept as a persistent index: invalid once its row or its model goes",
    "QTextBlock": "kept as a cursor on the block: invalid once its document goes",
    "QTextCursor": "Qt's own cursor: null once its document goes, and every member checks that",
    "QTextTableCell": "kept as its table and a cursor in the cell: invalid once the table or its document goes, "
                      "or the cell's text is removed",
}
# Members of followed values that Qt runs unchecked on an invalid receiver
# (QTextBlock::textDirection reads its document through a null pointer):
# they refuse a receiver that is no longer valid. Every other member of
# these classes checks validity itself and answers as Qt does (an empty
# text, -1, null), as each was tried on a block whose document is gone.
NEEDS_VALID_RECEIVER = {
    "QTextBlock": {"textDirection"},
    # A cell reads its table through a plain pointer, null in an invalid one.
    "QTextTableCell": {"setFormat", "format", "row", "column", "rowSpan", "columnSpan", "firstCursorPosition",
                       "lastCursorPosition", "firstPosition", "lastPosition", "tableCellFormatIndex"},
}
# Followed values that Qt reads unchecked when they are given as arguments
# (QTextCursor(const QTextBlock &) reaches the block's document): an
# argument of these classes must be valid.
VALID_ARGUMENTS = {"QTextBlock"}
# A followed value given to a receiver must point into the receiver's own
# object, or Qt reads it as if it did (another model's internal pointer,
# another document's block): (value class, receiver class or base) -> the
# receiver's object as a C++ expression over `self`. A more specific
# (class, member, parameter) entry wins.
VALUE_OWNERS = {
    ("QModelIndex", "QAbstractItemModel"): "self",
    ("QModelIndex", "QAbstractItemView"): "self->model()",
    ("QModelIndex", "QItemSelectionModel"): "self->model()",
    ("QModelIndex", "QDataWidgetMapper"): "self->model()",
    ("QModelIndex", "QComboBox"): "self->model()",
    ("QTextBlock", "QAbstractTextDocumentLayout"): "self->document()",
    ("QTextCursor", "QTextDocument"): "self",
    ("QTextCursor", "QTextEdit"): "self->document()",
    ("QTextCursor", "QPlainTextEdit"): "self->document()",
    ("QTextCursor", "QGraphicsTextItem"): "self->document()",
    ("QTextCursor", "QTextObject"): "self->document()",
}
VALUE_OWNERS_BY_MEMBER = {
    ("QAbstractProxyModel", "mapFromSource", "sourceIndex"): "self->sourceModel()",
}
# Values that point into another object with no sound check of their own:
# neither served nor taken nor answered.
UNCHECKED_POINTING_VALUES = {
    "QTextFragment": "points into its document's text and cannot tell when the document goes",
    "QTextLayout": "belongs to a block of a document, which may go first",
    "QTextLine": "points into a text layout, which may go first",
    "QTextInlineObject": "points into a text layout, which may go first",
    "QTreeWidgetItemIterator": "holds its tree's model, which may go first",
}

# Integer arguments that Qt takes as an index or a size without checking them
# itself (a Q_ASSERT only, or an allocation as large as asked): per (class,
# member), the rule of each parameter by name, for every overload that has
# it. A rule is (kind, bound):
#   "index"    0 <= value < bound
#   "count"    0 <= value <= bound
#   "at most"  value <= bound, only where Qt itself ignores a negative value
#              or reads it as "all" (a span, a count); an index or a position
#              that Qt stores as given takes "index" or "count"
#   "within"   -bound <= value <= bound (a count of steps either way)
# A bound is a C++ expression over `self` (the receiver) and the member's
# parameters as {name}; the k* caps are in host/operations/argument_checks.h.
CHECKED_INTEGERS = {
    # QVector-based values: Q_ASSERT only, then a write or read out of bounds.
    ("QPolygon", "QPolygon"): {"size": ("count", "kMaxElements")},
    ("QPolygonF", "QPolygonF"): {"size": ("count", "kMaxElements")},
    ("QPolygon", "point"): {"i": ("index", "self->size()")},
    ("QPolygon", "setPoint"): {"index": ("index", "self->size()")},
    ("QPolygon", "putPoints"): {"index": ("count", "kMaxElements"),
                                "fromIndex": ("count", "{from}.size()"),
                                "nPoints": ("count", "{from}.size() - {fromIndex}")},
    ("QPainterPath", "setElementPositionAt"): {"i": ("index", "self->elementCount()")},
    ("QPainterPath", "reserve"): {"size": ("at most", "kMaxElements")},
    ("QImage", "color"): {"i": ("index", "self->colorCount()")},
    ("QImage", "setColorCount"): {"a0": ("count", "kMaxColorTable")},
    # Grids whose lines Qt reads unchecked, or grows to any index asked.
    ("QGridLayout", "rowStretch"): {"row": ("index", "self->rowCount()")},
    ("QGridLayout", "columnStretch"): {"column": ("index", "self->columnCount()")},
    ("QGridLayout", "rowMinimumHeight"): {"row": ("index", "self->rowCount()")},
    ("QGridLayout", "columnMinimumWidth"): {"column": ("index", "self->columnCount()")},
    ("QGridLayout", "setRowStretch"): {"row": ("index", "kMaxLayoutLines")},
    ("QGridLayout", "setColumnStretch"): {"column": ("index", "kMaxLayoutLines")},
    ("QGridLayout", "setRowMinimumHeight"): {"row": ("index", "kMaxLayoutLines")},
    ("QGridLayout", "setColumnMinimumWidth"): {"column": ("index", "kMaxLayoutLines")},
    ("QGridLayout", "setDefaultPositioning"): {"n": ("at most", "kMaxLayoutLines")},
    # Qt bounds the index above only: a negative one reads before its boxes.
    ("QGridLayout", "getItemPosition"): {"idx": ("index", "self->count()")},
    # A negative cell is kept as given and indexes before the grid's lines
    # when the layout is next set up; a negative span reaches to the edge.
    **{("QGridLayout", name): {"row": ("index", "kMaxLayoutLines"), "column": ("index", "kMaxLayoutLines"),
                               "rowSpan": ("at most", "kMaxLayoutLines"),
                               "columnSpan": ("at most", "kMaxLayoutLines")}
       for name in ("addWidget", "addLayout", "addItem")},
    ("QFormLayout", "setWidget"): {"row": ("at most", "kMaxLayoutLines")},
    ("QFormLayout", "setLayout"): {"row": ("at most", "kMaxLayoutLines")},
    ("QFormLayout", "setItem"): {"row": ("at most", "kMaxLayoutLines")},
    # The spacing after an item is a slot of a list that grows to the index
    # asked; a negative one is written and read before the list.
    ("QGraphicsLinearLayout", "setItemSpacing"): {"index": ("index", "kMaxLayoutLines")},
    ("QGraphicsLinearLayout", "itemSpacing"): {"index": ("index", "kMaxLayoutLines")},
    ("QGraphicsGridLayout", "addItem"): {"row": ("index", "kMaxGraphicsGridLines"),
                                         "column": ("index", "kMaxGraphicsGridLines"),
                                         "rowSpan": ("count", "kMaxGraphicsGridLines"),
                                         "columnSpan": ("count", "kMaxGraphicsGridLines")},
    **{("QGraphicsGridLayout", name): {"row": ("index", "kMaxGraphicsGridLines")}
       for name in ("setRowSpacing", "setRowStretchFactor", "setRowMinimumHeight", "setRowPreferredHeight",
                    "setRowMaximumHeight", "setRowFixedHeight", "setRowAlignment")},
    **{("QGraphicsGridLayout", name): {"column": ("index", "kMaxGraphicsGridLines")}
       for name in ("setColumnSpacing", "setColumnStretchFactor", "setColumnMinimumWidth",
                    "setColumnPreferredWidth", "setColumnMaximumWidth", "setColumnFixedWidth",
                    "setColumnAlignment")},
    # Each level of a scene's index tree doubles its nodes, which Qt
    # allocates when the index is next used (a view painting, an itemAt):
    # 16 levels took 5 MB, 20 took 88 MB, and 23 took the host past its
    # memory ceiling, where Qt went on with the allocation that had failed.
    # A negative depth Qt ignores itself, with a warning.
    ("QGraphicsScene", "setBspTreeDepth"): {"depth": ("at most", "kMaxBspTreeDepth")},
    # A section's mode is written at its visual index, which is -1 for a
    # section the header does not have (one without a model has none).
    ("QHeaderView", "setSectionResizeMode"): {"logicalIndex": ("index", "self->count()")},
    # Item views that allocate a cell per row and column asked for.
    ("QTableWidget", "QTableWidget"): {"columns": ("count", "kMaxCells"),
                                       "rows": ("count", "kMaxCells / std::max(1, {columns})")},
    ("QTableWidget", "setRowCount"): {"rows": ("at most", "kMaxCells / std::max(1, self->columnCount())")},
    ("QTableWidget", "setColumnCount"): {"columns": ("at most", "kMaxCells / std::max(1, self->rowCount())")},
    # An item given to a cell or header section that the table does not have
    # is not taken, yet points at the table from then on, and read it (to
    # tell of a change, or when it went) after the table had gone.
    ("QTableWidget", "setItem"): {"row": ("index", "self->rowCount()"), "column": ("index", "self->columnCount()")},
    ("QTableWidget", "setHorizontalHeaderItem"): {"column": ("index", "self->columnCount()")},
    ("QTableWidget", "setVerticalHeaderItem"): {"row": ("index", "self->rowCount()")},
    ("QTreeWidget", "setColumnCount"): {"columns": ("at most", "kMaxColumns")},
    # Qt's models check a first row or column and a count against their
    # size by summing them in int: past int's limit the sum wraps, the check
    # passes, and the model removes or moves far outside its rows. The sum
    # must fit, so that Qt's own check answers false for the rest as it
    # does. A table widget removes through its model, a row or column at a
    # time.
    ("QAbstractItemModel", "removeRows"): {"row": ("at most", "kMaxInt - std::max(0, {count})")},
    ("QAbstractItemModel", "removeColumns"): {"column": ("at most", "kMaxInt - std::max(0, {count})")},
    ("QAbstractItemModel", "removeRow"): {"row": ("at most", "kMaxInt - 1")},
    ("QAbstractItemModel", "removeColumn"): {"column": ("at most", "kMaxInt - 1")},
    ("QAbstractItemModel", "moveRows"): {"sourceRow": ("at most", "kMaxInt - std::max(0, {count})")},
    ("QAbstractItemModel", "moveColumns"): {"sourceColumn": ("at most", "kMaxInt - std::max(0, {count})")},
    ("QAbstractItemModel", "moveRow"): {"sourceRow": ("at most", "kMaxInt - 1")},
    ("QAbstractItemModel", "moveColumn"): {"sourceColumn": ("at most", "kMaxInt - 1")},
    ("QTableWidget", "removeRow"): {"row": ("at most", "kMaxInt - 1")},
    ("QTableWidget", "removeColumn"): {"column": ("at most", "kMaxInt - 1")},
    # Inserting makes (or makes room for) a cell or an item per row and
    # column asked for: the model as large as a table widget may be made.
    ("QAbstractItemModel", "insertRows"): {
        "count": ("at most", "kMaxCells / std::max(1, self->columnCount({parent})) - self->rowCount({parent})")},
    ("QAbstractItemModel", "insertColumns"): {
        "count": ("at most", "kMaxCells / std::max(1, self->rowCount({parent})) - self->columnCount({parent})")},
    # A span of 10^8 cells takes seconds to paint, every time.
    ("QTableView", "setSpan"): {"rowSpan": ("at most", "kMaxCells"), "columnSpan": ("at most", "kMaxCells")},
    **{("QTreeWidgetItem", name): {"column": ("at most", "kMaxColumns")}
       for name in ("setText", "setIcon", "setStatusTip", "setToolTip", "setWhatsThis", "setFont",
                    "setTextAlignment", "setBackgroundColor", "setBackground", "setTextColor", "setForeground",
                    "setCheckState", "setSizeHint", "setData")},
    # Steps that Qt takes one by one, however many are asked.
    ("QLineEdit", "cursorForward"): {"steps": ("within", "kMaxSteps")},
    ("QLineEdit", "cursorBackward"): {"steps": ("within", "kMaxSteps")},
    # Texts whose length is as large as asked.
    ("QTextCursor", "insertTable"): {"cols": ("at most", "kMaxTextTableCells"),
                                     "rows": ("at most", "kMaxTextTableCells / std::max(1, {cols})")},
    # A text table's cells are characters of its document: growing one
    # writes a cell per row and column, and Qt takes an index into it as
    # given where it reads the cell grid.
    ("QTextTable", "resize"): {"cols": ("count", "kMaxTextTableCells"),
                               "rows": ("count", "kMaxTextTableCells / std::max(1, {cols})")},
    ("QTextTable", "insertRows"): {"pos": ("count", "self->rows()"),
                                   "num": ("at most", "textTableRowsLeft(self)")},
    ("QTextTable", "appendRows"): {"count": ("at most", "textTableRowsLeft(self)")},
    ("QTextTable", "insertColumns"): {"pos": ("count", "self->columns()"),
                                      "num": ("at most", "textTableColumnsLeft(self)")},
    ("QTextTable", "appendColumns"): {"count": ("at most", "textTableColumnsLeft(self)")},
    ("QTextTable", "removeRows"): {"pos": ("index", "self->rows()"), "num": ("count", "self->rows() - {pos}")},
    ("QTextTable", "removeColumns"): {"pos": ("index", "self->columns()"),
                                      "num": ("count", "self->columns() - {pos}")},
    **{("QTextTable", name): {"row": ("index", "self->rows()"), "col": ("index", "self->columns()"),
                              "numRows": ("count", "self->rows() - {row}"),
                              "numCols": ("count", "self->columns() - {col}")}
       for name in ("mergeCells", "splitCell")},
    ("QTextTable", "cellAt"): {"row": ("index", "self->rows()"), "col": ("index", "self->columns()")},
    ("QLocale", "toCurrencyString"): {"precision": ("at most", "kMaxPrecision")},
    # A length of a text to measure, which Qt reads that far past the text's
    # end (a negative one is the whole text).
    ("QFontMetrics", "width"): {"len": ("at most", "{a0}.size()")},
    ("QFontMetrics", "horizontalAdvance"): {"len": ("at most", "{a0}.size()")},
}


# Runs of int parameters that a member makes a QRect of (x, y, width,
# height), by their names in Qt's headers: their far edges must fit in int,
# as a QRect argument's must (host/operations/plain_values.h). Past it
# QRect's x + width - 1 wraps, and a region made of such a rectangle was an
# ellipse over every scan line between int's ends.
RECTANGLE_PARAMETERS = [("x", "y", "w", "h"), ("x", "y", "width", "height"), ("posx", "posy", "w", "h")]


# Members whose time or memory grows with their receiver and arguments past
# what one call may take (host/operations/cost_bounds.h): (class, member)
# (or (class, member, declaration type) for one overload) -> the checks run before Qt sees the call, as C++ statements over `self`
# and the member's parameters as {name}; an overload gets each statement
# whose parameters it has.
_SET_OPERATIONS = ("united", "intersected", "subtracted", "xored", "intersects")
COST_BOUNDS = {
    # A region is built scan line by scan line, and its set operations walk
    # every rectangle of both regions.
    ("QRegion", "QRegion"): ['checkRegionShape(QRect({x}, {y}, {w}, {h}), {t}, "t")',
                             'checkRegionShape({r}, {t}, "t")',
                             'checkRegionPolygon({pa}, "pa")',
                             'checkRegionBitmap({bitmap}.size(), "bitmap")'],
    **{("QRegion", name): ['checkRegionOperands(*self, QRegion({r}), "r")']
       for name in _SET_OPERATIONS},
    # Mapped through a rotation or shear, a region becomes a polygon region.
    ("QTransform", "map", "QRegion (const QRegion &) const"): ['checkMappedRegion({r}, *self, "r")'],
    ("QMatrix", "map", "QRegion (const QRegion &) const"): ['checkMappedRegion({r}, QTransform(*self), "r")'],
    # Polygons are clipped as painter paths, at a cost growing faster than
    # their points.
    **{(cls, name): ['checkClippedPolygons(*self, {r}, "r")']
       for cls in ("QPolygon", "QPolygonF") for name in ("united", "intersected", "subtracted", "intersects")},
    # Painter paths are clipped in floating point (as polygons are, whose
    # check above reads their coordinates too): coordinates past what the
    # clipper's products can hold make NaN crossings, on which it indexes
    # out of bounds (host/operations/coordinate_bounds.h).
    **{("QPainterPath", name): ['checkClippedPaths(*self, {r}, "r")']
       for name in ("united", "intersected", "subtracted", "subtractedInverted")},
    **{("QPainterPath", name, "bool (const QPainterPath &) const"): ['checkClippedPaths(*self, {p}, "p")']
       for name in ("intersects", "contains")},
    # Simplifying clips the path against nothing, through the same clipper.
    ("QPainterPath", "simplified"): ['checkClippedPaths(*self, QPainterPath(), "the receiver")'],
    # Fill polygons are merged from the subpaths' polygons, every one tested
    # against every other (4096 subpaths took seconds).
    ("QPainterPath", "toFillPolygons"): ['checkFilledSubpaths(*self, "the receiver")'],
    # Items collide by clipping their shapes, painter paths of whatever
    # coordinates their geometry was given.
    ("QGraphicsItem", "collidesWithItem"): [
        'checkPathCoordinates(self->shape(), "the receiver\'s shape")',
        'if ({other} != nullptr) checkPathCoordinates({other}->shape(), "other\'s shape")'],
    ("QGraphicsItem", "collidesWithPath"): [
        'checkPathCoordinates(self->shape(), "the receiver\'s shape")', 'checkPathCoordinates({path}, "path")'],
    ("QGraphicsItem", "collidingItems"): ['checkCollidingShapes(*self)'],
    # Measures along a path split its curves, and search their lengths, to
    # a hundredth of a pixel: on huge curves without end.
    **{("QPainterPath", name): ['checkPathCoordinates(*self, "the receiver")']
       for name in ("length", "percentAtLength", "pointAtPercent", "angleAtPercent", "slopeAtPercent")},
    # Images and pixmaps whose result is larger than any side given says.
    **{(cls, "transformed"): ['checkTransformedSize(self->size(), {0}, "matrix")']
       for cls in ("QImage", "QPixmap", "QBitmap")},
    **{(cls, "scaled"): ['checkScaledSize(self->size(), QSize({w}, {h}), {aspectMode}, "aspectMode")',
                         'checkScaledSize(self->size(), {s}, {aspectMode}, "aspectMode")']
       for cls in ("QImage", "QPixmap")},
    **{(cls, "scaledToWidth"): ['checkScaledToSide(self->size(), {w}, true, "w")'] for cls in ("QImage", "QPixmap")},
    **{(cls, "scaledToHeight"): ['checkScaledToSide(self->size(), {h}, false, "h")'] for cls in ("QImage", "QPixmap")},
    **{(cls, "copy"): ['checkResultPixels({rect}.width(), {rect}.height(), "rect")'] for cls in ("QImage", "QPixmap")},
    # An image's header declares its size, which Qt allocates before it
    # decodes a pixel (host/operations/image_bounds.h).
    **{(cls, member): ['checkDecodedImage({data}, "data")']
       for cls, member in (("QImage", "loadFromData"), ("QImage", "fromData"), ("QPixmap", "loadFromData"))},
    **{(cls, member): ['checkDecodedImageFile({fileName}, "fileName")']
       for cls, member in (("QImage", "load"), ("QImage", "QImage"), ("QPixmap", "load"), ("QPixmap", "QPixmap"),
                           ("QBitmap", "QBitmap"), ("QIcon", "QIcon"), ("QIcon", "addFile"))},
    # A text measured whole is laid out whole, at a cost growing faster
    # than its length.
    **{("QFontMetrics", "width", signature): ['checkMeasuredText({0}, "text")']
       for signature in ("int (const QString &, int) const", "int (const QString &, int, int) const")},
    # A dialog as wide as the longest item its box shows.
    ("QInputDialog", "getItem"): ['checkShownItems({items}, "items")'],
    # A character format applied over a table reaches its cells' markers,
    # whose spans Qt grows the table's grid to (host/operations/text_table_checks.h).
    **{("QTextCursor", name): ['checkCellSpans({0}, "format")']
       for name in ("setCharFormat", "mergeCharFormat", "setBlockCharFormat", "mergeBlockCharFormat")},
    **{(edit, name): ['checkCellSpans({0}, "format")']
       for edit in ("QTextEdit", "QPlainTextEdit") for name in ("setCurrentCharFormat", "mergeCurrentCharFormat")},
    # A table laid out with a negative count of header rows reads a cell
    # before its first.
    **{key: ['checkTableHeader({format}, "format")']
       for key in (("QTextCursor", "insertTable"), ("QTextTable", "setFormat"), ("QTextFrame", "setFrameFormat"))},
    # A heuristic mask floods the image pixel by pixel.
    **{(cls, "createHeuristicMask"): ['checkMaskSize(self->size(), "clipTight")'] for cls in ("QImage", "QPixmap")},
}


def value_owner(info_name, member, param, value_class, derives):
    """The receiver's object that a followed value argument must point into,
    or "" when any live one will do. `derives(root)` tells whether the
    receiver's class derives from root."""
    owner = VALUE_OWNERS_BY_MEMBER.get((info_name, member, param))
    if owner:
        return owner
    for (cls, root), expr in VALUE_OWNERS.items():
        if cls == value_class and derives(root):
            return expr
    return ""


# Classes outside QtWidgets that the toolkit covers whatever the widgets'
# members mention.
EXTRA_CLASSES = ["QObject", "QCoreApplication", "QGuiApplication", "QTimer",
                 # Tables and frames of a text document, their formats and cells.
                 "QTextFrameFormat", "QTextTableFormat", "QTextTable", "QTextTableCell",
                 "QTextTableCellFormat", "QTextLength"]


def member_refusal(qt_class, member, role):
    return REFUSED_MEMBERS.get((qt_class, member)) or REFUSED_MEMBERS.get(("*", member), "")


# Texts that Qt parses at a cost growing faster than their length, and the
# bound the host checks each against before Qt sees it
# (host/operations/text_bounds.h): (class or "*", member, parameter or "*")
# -> bound. Rich text reaches Qt wherever a label, a tool tip, a message or a
# document may show it, and a tool tip is parsed later, when it shows.
_RICH_TEXT_MEMBERS = [
    "setHtml", "insertHtml", "appendHtml", "fromHtml", "append", "setText", "setToolTip",
    "setWhatsThis", "setItemToolTip", "setTabToolTip", "setTabWhatsThis", "showText",
    "setInformativeText", "setDetailedText", "setLabelText", "showMessage", "setSubTitle",
    "about", "information", "question", "warning", "critical",
]
TEXT_BOUNDS = {
    **{("*", member, "*"): "RichText" for member in _RICH_TEXT_MEMBERS},
    ("*", "addRow", "labelText"): "RichText",
    ("*", "insertRow", "labelText"): "RichText",
    ("QWizardPage", "setTitle", "*"): "RichText",
    **{("QInputDialog", member, "label"): "RichText"
       for member in ["getText", "getMultiLineText", "getInt", "getDouble", "getItem"]},
    ("QLabel", "QLabel", "text"): "RichText",
    ("QMessageBox", "QMessageBox", "text"): "RichText",
    ("QTextEdit", "QTextEdit", "text"): "RichText",
    ("QProgressDialog", "QProgressDialog", "labelText"): "RichText",
    ("*", "setStyleSheet", "*"): "StyleSheet",
    ("*", "setDefaultStyleSheet", "*"): "StyleSheet",
    ("*", "setMarkdown", "*"): "Markdown",
    ("*", "fromMarkdown", "*"): "Markdown",
    **{("*", member, parameter): "DateFormat"
       for member in ["toString", "fromString", "toDate", "toTime", "toDateTime"]
       for parameter in ["format", "formatStr"]},
    ("QDateTimeEdit", "setDisplayFormat", "*"): "DateFormat",
}


def text_bound(qt_class, member, parameter):
    """The bound (a TextBound name) of a text parameter, or None."""
    for key in [(qt_class, member, parameter), (qt_class, member, "*"), ("*", member, parameter), ("*", member, "*")]:
        if key in TEXT_BOUNDS:
            return TEXT_BOUNDS[key]
    return None


def member_rule_key(table, qt_class, member, signature, by_name=True):
    """The key of `table` whose rule applies to one overload: the one keyed
    by its declaration type, else by its const or non-const twin (Qt's pairs
    such as QRegExp::pos() and pos() const do the same work, and a rule
    written for one must not leave the other unchecked), else, when
    `by_name`, the rule for every overload of the member; None when none."""
    twin = signature[:-len(" const")] if signature.endswith(" const") else signature + " const"
    keys = [(qt_class, member, signature), (qt_class, member, twin)]
    if by_name:
        keys.append((qt_class, member))
    return next((key for key in keys if key in table), None)


def member_rule(table, qt_class, member, signature, by_name=True):
    """The rule of `table` for one overload (see member_rule_key), or None."""
    key = member_rule_key(table, qt_class, member, signature, by_name)
    return table[key] if key else None
