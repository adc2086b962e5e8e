"""What the host never serves, and which classes the toolkit covers."""

# Classes (and everything derived from them) that reach the file system,
# processes, threads, the network, settings, plugins, shared memory or the
# clipboard. The host's run-time rule (uihost/wire_class.cpp) refuses the
# same roots; the generator leaves their members out altogether.
RESTRICTED_CLASSES = [
    "QIODevice", "QProcess", "QFileSystemWatcher", "QSettings", "QLibrary",
    "QPluginLoader", "QFileSystemModel", "QDirModel", "QFileDialog", "QFileSelector",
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
    ("QObject", "moveToThread"): "threads",
    ("QObject", "thread"): "threads",
    ("QObject", "setParent"): "may close a parent cycle, which hangs Qt",
    ("QWidget", "setParent"): "may close a parent cycle, which hangs Qt",
    ("QWidget", "setLayout"): "served by the hand-checked table operation",
    ("QMainWindow", "setCentralWidget"): "served by the hand-checked table operation",
    ("QBoxLayout", "addWidget"): "served by the hand-checked table operation",
    ("QBoxLayout", "addLayout"): "served by the hand-checked table operation",
    ("QLayout", "contentsMargins"): "served by the table operation, as [left, top, right, bottom]",
    ("QBoxLayout", "insertLayout"): "a layout cycle would hang Qt",
    ("QGridLayout", "addLayout"): "a layout cycle would hang Qt",
    ("QFormLayout", "addRow"): "a layout cycle would hang Qt",
    ("QFormLayout", "insertRow"): "a layout cycle would hang Qt",
    ("QFormLayout", "setLayout"): "a layout cycle would hang Qt",
    ("QLayout", "addChildLayout"): "a layout cycle would hang Qt",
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
    ("QVariant", "constData"): "raw buffer",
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
