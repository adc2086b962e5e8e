"""What the host never serves, and which classes the toolkit covers."""

# Classes (and everything derived from them) that reach the file system,
# processes, threads, the network, settings, plugins, shared memory or the
# clipboard. The host's run-time rule (uihost/wire_class.cpp) refuses the
# same roots; the generator leaves their members out altogether.
RESTRICTED_CLASSES = [
    "QIODevice", "QProcess", "QFileSystemWatcher", "QSettings", "QLibrary",
    "QPluginLoader", "QFileSystemModel", "QDirModel", "QFileSelector",
    "QSaveFile", "QTemporaryFile", "QTranslator", "QThread", "QThreadPool",
    "QSharedMemory", "QTextBrowser", "QMovie", "QPdfWriter", "QClipboard",
    "QSessionManager", "QSocketNotifier", "QAbstractNetworkCache", "QLocalSocket",
    # Not QObjects, so outside the run-time rule, but the same reach:
    "QDir", "QFileInfo", "QDirIterator", "QStorageInfo", "QLockFile", "QStandardPaths",
    "QDesktopServices", "QImageReader", "QImageWriter", "QTextDocumentWriter",
    "QPicture", "QPictureIO", "QPrinter", "QPrinterInfo", "QSystemSemaphore",
    "QProcessEnvironment", "QResource", "QLibraryInfo", "QCommandLineParser",
    "QEventLoop", "QEventDispatcherGlib", "QAbstractEventDispatcher", "QSemaphore",
    "QMutex", "QRecursiveMutex", "QReadWriteLock", "QWaitCondition", "QThreadStorageData",
    "QFutureWatcherBase", "QStyleFactory", "QStylePlugin", "QGenericPluginFactory",
]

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
    # state, which matchedLength and pos read unchecked; captureCount makes
    # it again.
    ("QRegExp", "matchedLength", "int () const"): ("self->captureCount();", "self->matchedLength()"),
    ("QRegExp", "pos", "int (int) const"): ("self->captureCount();", "self->pos(a0)"),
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
    ("QFontDatabase", "addApplicationFont"): "reads a file",
    ("QFontDatabase", "removeApplicationFont"): "font store",
    ("QFontDatabase", "removeAllApplicationFonts"): "font store",
    ("QObject", "disconnect"): "cuts connections the host and Qt made themselves (the host's watch of the object)",
    ("QObject", "moveToThread"): "threads",
    ("QObject", "thread"): "threads",
    ("QObject", "setParent"): "may close a parent cycle, which hangs Qt",
    ("QWidget", "setParent"): "may close a parent cycle, which hangs Qt",
    ("QWidget", "setLayout"): "served by the hand-checked table operation",
    ("QMainWindow", "setCentralWidget"): "served by the hand-checked table operation",
    ("QBoxLayout", "addWidget"): "served by the hand-checked table operation",
    ("QBoxLayout", "addLayout"): "served by the hand-checked table operation",
    ("QLayout", "contentsMargins"): "served by the table operation, as [left, top, right, bottom]",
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
    ("QTreeWidgetItemIterator", "QTreeWidgetItemIterator"): "holds its tree's model, which may go first",
    ("QGestureEvent", "QGestureEvent"): "holds gestures, which may go first",
    ("QGraphicsScene", "createItemGroup"): "Qt makes the group itself; construct a QGraphicsItemGroup instead",
    ("QGraphicsScene", "destroyItemGroup"): "deletes a group that Qt may have made itself",
    ("QTableWidget", "setItemPrototype"): "the host keeps the prototype, so that it follows the items a table makes",
    ("QTableWidget", "itemPrototype"): "the host keeps the prototype, so that it follows the items a table makes",
    ("QVariant", "constData"): "raw buffer",
    ("QColormap", "initialize"): "sets up Qt's global colour maps, which the application owns",
    ("QColormap", "cleanup"): "frees Qt's global colour maps while the application still uses them",
    ("QErrorMessage", "qtHandler"): "replaces the process's message handler, through which the host reports Qt's warnings",
}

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
    ("QPalette", "setCurrentColorGroup"): (
        "a0 < QPalette::NColorGroups", "the current colour group must be Active, Disabled or Inactive"),
}

# Image, icon and font members whose sizes the host bounds (-1 to 4096
# pixels a side), so that no call makes it allocate gigabytes.
PIXEL_SIZE_CLASSES = {"QPixmap", "QImage", "QBitmap", "QIcon", "QPixmapCache", "QFont"}
PIXEL_SIZE_PARAMETERS = {"w", "h", "width", "height", "extent", "size", "pointSize"}
# Members of those classes whose every numeric parameter is a pixel size.
PIXEL_SIZE_MEMBERS = {("QFont", "setPointSize"), ("QFont", "setPixelSize"), ("QFont", "setPointSizeF")}
# Value parameters of those classes that are checked as pixel sizes.
PIXEL_SIZE_VALUES = {"QSize", "QSizeF"}

# Classes outside QtWidgets that the toolkit covers whatever the widgets'
# members mention.
EXTRA_CLASSES = ["QObject", "QCoreApplication", "QGuiApplication", "QTimer"]


def member_refusal(qt_class, member, role):
    return REFUSED_MEMBERS.get((qt_class, member)) or REFUSED_MEMBERS.get(("*", member), "")
