/*
 * Loads the two calculator libraries on demand and forwards each calculator call to an entry point
 * resolved from them. load() keeps one Loaded record per library in m_loaded, indexed by slot();
 * open() searches the folders, loads the file and resolves its entry points, filling the record
 * only when all of them succeed. The three calculator methods load their library first and return
 * 0 when it is unavailable; the reason is returned only by load().
 */
#include "gui/DelayCalculatorLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvento::gui {

using commissioning::CalculatorLibrary;
using commissioning::CalculatorUnavailable;

namespace {

// Symbol names looked up in the libraries: the GSM library needs the first, the clock library both
// of the others.
constexpr const char* kGsmEntry = "ShowCalculator";
constexpr const char* kClockEntry = "FClkDelayCalculator";
constexpr const char* kGpsEntry = "ShowPellonCalculator";

std::size_t slot(CalculatorLibrary library) {
    // Every library other than Gsm uses slot 1, so the clock and GPS entries share one record and
    // one QLibrary.
    return library == CalculatorLibrary::Gsm ? 0 : 1;
}

}  // namespace

DelayCalculatorLoader::DelayCalculatorLoader(QStringList folders) : m_folders(std::move(folders)) {
    // With no folders given and no running application, only the system's search by name is left.
    if (m_folders.isEmpty() && QCoreApplication::instance() != nullptr)
        m_folders.append(QCoreApplication::applicationDirPath());
}

// The libraries stay loaded until the process ends: a window of theirs may still be queued for
// deletion, and unloading under it would leave its code unmapped.
DelayCalculatorLoader::~DelayCalculatorLoader() = default;

QString DelayCalculatorLoader::fileName(CalculatorLibrary library) {
    return library == CalculatorLibrary::Gsm ? QStringLiteral("liborvento-gsmdelay.so")
                                             : QStringLiteral("liborvento-clkdelay.so");
}

std::optional<CalculatorUnavailable> DelayCalculatorLoader::open(CalculatorLibrary library,
                                                                 Loaded& loaded) const {
    const QString name = fileName(library);
    QStringList places;
    for (const QString& folder : m_folders)
        places.append(QDir::toNativeSeparators(folder));
    // places lists each folder and then the system path, joined with "; ", as the failure's
    // account of where the file was looked for.
    places.append(QCoreApplication::translate("DelayCalculatorLoader",
                                              "the system library path (LD_LIBRARY_PATH and the "
                                              "standard library folders)"));
    CalculatorUnavailable failure{
        name.toStdString(), places.join(QStringLiteral("; ")).toStdString(), {}};

    // The first folder that holds the file; without one, the system's search by name.
    QString path = name;
    // Folders are tried in order and the first that holds the file wins; when none does, path
    // stays the bare name and QLibrary leaves the search to the system.
    for (const QString& folder : m_folders) {
        const QString candidate = QDir(folder).filePath(name);
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    auto lib = std::make_unique<QLibrary>(path);
    // PreventUnloadHint keeps the code mapped even after the QLibrary object is gone, as the note
    // on the destructor requires.
    lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib->load()) {
        // A bare name that failed is reported as not found; a full path that failed gets the
        // loader's own error text.
        failure.reason = path == name ? QCoreApplication::translate("DelayCalculatorLoader",
                                                                    "the library was not found")
                                            .toStdString()
                                      : QCoreApplication::translate("DelayCalculatorLoader",
                                                                    "%1 could not be loaded (%2)")
                                            .arg(QDir::toNativeSeparators(path), lib->errorString())
                                            .toStdString();
        return failure;
    }

    Loaded found;
    // The failure already names the file and the places searched; this fills in only the reason
    // and returns it.
    const auto missingEntry = [&](const char* entry) {
        failure.reason =
            QCoreApplication::translate("DelayCalculatorLoader",
                                        "%1 has no entry point %2; it may be of "
                                        "another version")
                .arg(QDir::toNativeSeparators(lib->fileName()), QString::fromLatin1(entry))
                .toStdString();
        return failure;
    };
    if (library == CalculatorLibrary::Gsm) {
        found.gsm = reinterpret_cast<GsmEntry>(lib->resolve(kGsmEntry));
        if (found.gsm == nullptr) return missingEntry(kGsmEntry);
    } else {
        found.clock = reinterpret_cast<ClockEntry>(lib->resolve(kClockEntry));
        if (found.clock == nullptr) return missingEntry(kClockEntry);
        found.gps = reinterpret_cast<GpsEntry>(lib->resolve(kGpsEntry));
        if (found.gps == nullptr) return missingEntry(kGpsEntry);
    }
    // found is moved into the slot only after every entry resolved, so a library missing one
    // leaves the slot empty and load() tries it again on the next call.
    found.library = std::move(lib);
    loaded = std::move(found);
    return std::nullopt;
}

std::optional<CalculatorUnavailable> DelayCalculatorLoader::load(CalculatorLibrary library) {
    Loaded& loaded = m_loaded[slot(library)];
    // A slot holding a library means an earlier full success, so nothing is loaded or resolved
    // twice.
    if (loaded.library) return std::nullopt;
    return open(library, loaded);
}

int DelayCalculatorLoader::showCalculator(commissioning::CalcParam& param) {
    // load returns a reason when the library is unavailable, which tests true here; the call then
    // gives 0 without reaching the entry point.
    if (load(CalculatorLibrary::Gsm)) return 0;
    return m_loaded[slot(CalculatorLibrary::Gsm)].gsm(param);
}

int DelayCalculatorLoader::fclkDelayCalculator(commissioning::CalcFCLKParam& param) {
    if (load(CalculatorLibrary::ClockGps)) return 0;
    return m_loaded[slot(CalculatorLibrary::ClockGps)].clock(param);
}

int DelayCalculatorLoader::showGpsCalculator(commissioning::CalcGPSParam& param) {
    if (load(CalculatorLibrary::ClockGps)) return 0;
    return m_loaded[slot(CalculatorLibrary::ClockGps)].gps(param);
}

}  // namespace orvento::gui
