// The window host's parts that need no display: the embedded page and icons,
// the file-filter patterns and the event script.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "json/value.h"
#include "platform/gtk/bridge.h"
#include "platform/gtk/embedded_file.h"
#include "platform/gtk/event_channel.h"
#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/page_guard.h"
#include "platform/gtk/page_recovery.h"

namespace tavelmoor::gtk {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the bytes on disk compare exactly with the decompressed bytes, with no
// newline translation; a file that cannot be opened yields an empty string, which then fails the
// comparison.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Walks every regular file under the page directory, looks each one up under its "/"-rooted path,
// and checks that decompressing it gives exactly the bytes on disk.
TEST(EmbeddedPage, HoldsEveryFileOfThePageUnchanged) {
    const fs::path root = TAVELMOOR_PAGE_DIR;
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        // generic_string uses "/" separators on every platform, so root/assets/x.js becomes
        // "/assets/x.js", the form that find_embedded is looked up by.
        const std::string path = "/" + fs::relative(entry.path(), root).generic_string();
        const EmbeddedFile* file = find_embedded(page_assets(), path);
        ASSERT_NE(file, nullptr) << path;
        // Incompressible files such as images may grow slightly when compressed; the bound allows
        // at most 63 bytes of growth over the original size.
        EXPECT_LT(file->compressed.size(), file->size + 64) << path;
        auto bytes = decompress(*file);
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        EXPECT_EQ(*bytes, read_file(entry.path())) << path;
    }
    // Each disk file was found above, and equal counts mean the embedded list has no entries
    // beyond them.
    EXPECT_EQ(page_assets().size(), count);
    EXPECT_NE(find_embedded(page_assets(), "/index.html"), nullptr);
}

TEST(EmbeddedPage, UnknownPathsAreNotFound) {
    // Lookup is by exact path: a missing leading slash, a trailing slash, a directory, a near-miss
    // extension and a ".." segment all fail. Neither "" nor "/" falls back to index.html.
    for (const char* path : {"", "/", "index.html", "/index.htm", "/index.html/", "/assets", "/../index.html"}) {
        EXPECT_EQ(find_embedded(page_assets(), path), nullptr) << path;
    }
}

TEST(EmbeddedPage, DamagedDataIsReportedNotServed) {
    const EmbeddedFile& real = *find_embedded(page_assets(), "/index.html");
    // Keeps the path and the declared size but only the first half of the compressed bytes, so
    // decompression must fail and name the path instead of returning partial content.
    const EmbeddedFile cut{real.path, real.compressed.first(real.compressed.size() / 2), real.size};
    auto bytes = decompress(cut);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), "embedded file /index.html is damaged");
}

// The three icon sizes are the only entries in the icon list.
TEST(EmbeddedIcons, AreTheThreePngSizes) {
    ASSERT_EQ(icon_files().size(), 3u);
    for (const char* path : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
        const EmbeddedFile* file = find_embedded(icon_files(), path);
        ASSERT_NE(file, nullptr) << path;
        auto bytes = decompress(*file);
        ASSERT_TRUE(bytes.has_value());
        // A PNG file starts with one byte followed by the letters "PNG", so bytes 1 to 3 show that
        // the data decompressed to an image.
        EXPECT_EQ(bytes->substr(1, 3), "PNG") << path;
    }
}

// The type is chosen by extension alone. Unknown extensions and names without one both get
// application/octet-stream.
TEST(MimeTypes, ModuleScriptsAndStyleSheetsGetTheirTypes) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "text/html"},           {"/assets/index-DNf_kPy7.js", "text/javascript"},
        {"/assets/index-x1.css", "text/css"},   {"/favicon.svg", "image/svg+xml"},
        {"/icon.png", "image/png"},             {"/data.bin", "application/octet-stream"},
        {"/noextension", "application/octet-stream"},
    };
    for (const Case& c : cases) EXPECT_EQ(mime_type_of(c.path), c.type) << c.path;
}

// Each letter becomes a bracket pair, lower case first, whatever its case in the input: "M4A"
// gives "*.[mM]4[aA]". Digits stay as they are, so one pattern matches both clip.mp4 and CLIP.MP4.
TEST(FileFilters, PatternsMatchAnyLetterCase) {
    struct Case {
        const char* extension;
        const char* pattern;
    };
    const Case cases[] = {
        {"mp4", "*.[mM][pP]4"}, {"M4A", "*.[mM]4[aA]"}, {"webm", "*.[wW][eE][bB][mM]"}, {"7z", "*.7[zZ]"},
    };
    for (const Case& c : cases) EXPECT_EQ(extension_pattern(c.extension), c.pattern) << c.extension;
}

TEST(FileFilters, ANameWithoutExtensionGetsTheFiltersFirst) {
    struct Case {
        const char* path;
        const char* extension;
        const char* written;
    };
    // ".ext" is added only when the last component has no extension. A trailing dot is not
    // doubled, an extension of any case or any other extension stays, dots in folder names are
    // ignored, and a leading-dot name counts as having no extension. A path ending in "/" and an
    // empty extension are both left unchanged.
    const Case cases[] = {
        {"/v/film", "mp4", "/v/film.mp4"},
        {"/v/film.", "mp4", "/v/film.mp4"},
        {"/v/film.mp4", "mp4", "/v/film.mp4"},
        {"/v/FILM.MP4", "mp4", "/v/FILM.MP4"},
        {"/v/film.mkv", "mp4", "/v/film.mkv"},  // another extension is the render's to handle
        {"/v/my.folder/film", "mp4", "/v/my.folder/film.mp4"},
        {"/v/.hidden", "mp4", "/v/.hidden.mp4"},
        {"/v/\xFF\xFE", "mp4", "/v/\xFF\xFE.mp4"},
        {"film", "mp4", "film.mp4"},
        {"/v/", "mp4", "/v/"},
        {"/v/film", "", "/v/film"},
    };
    for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.path, c.extension), c.written) << c.path;
}

// The script calls emit only if the page's registry object exists, so an event sent before the
// page defines it is dropped without a script error. The name is quoted as a JSON string and the
// payload is inserted verbatim, so the payload must already be JSON.
TEST(EventChannel, ScriptCallsThePageRegistryWithQuotedName) {
    EXPECT_EQ(event_script("render-progress", R"({"jobId":"a","percent":5,"done":false,"error":null})"),
              R"(window.__TAVELMOOR__&&window.__TAVELMOOR__.emit("render-progress",{"jobId":"a","percent":5,"done":false,"error":null}))");
    // A quote in the event name is escaped, so the name cannot end the string and inject script.
    EXPECT_EQ(event_script("a\"b", "null"), R"(window.__TAVELMOOR__&&window.__TAVELMOOR__.emit("a\"b",null))");
}

// A valid UTF-8 path comes back as a plain JSON string. Otherwise it comes back as an object
// holding the path, with each invalid byte here shown as one U+FFFD (so \xFF\xFE gives two), and
// an error text.
TEST(BridgePaths, APathThatIsNotUtf8ComesAsARefusalThatNamesIt) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string refused = R"(,"error":"the path is not valid UTF-8; rename the file or the folder that holds it"})";
    struct Case {
        std::string path;
        std::string json;
    };
    const Case cases[] = {
        {"/media/clip.mp4", R"("/media/clip.mp4")"},
        {"/media/f it's \"quoted\" Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x94 \xC3\xB1.mp4",
         "\"/media/f it's \\\"quoted\\\" Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x94 \xC3\xB1.mp4\""},
        {"/tmp/\xFF\xFE/clip.mp4", R"({"path":"/tmp/)" + fffd + fffd + "/clip.mp4\"" + refused},
        {"/tmp/a\"b\xFF.mp4", R"({"path":"/tmp/a\"b)" + fffd + ".mp4\"" + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Either form must be valid UTF-8 and parse as JSON, so the page can read both.
        const std::string json = path_json(c.path);
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(g_utf8_validate(json.data(), static_cast<gssize>(json.size()), nullptr));
        EXPECT_TRUE(json::parse(json).has_value());
    }
}

// Only the app-scheme index page may load, and only before the page has loaded and not as a
// reload. The scheme is matched exactly, so "tavelmoorx" is refused.
TEST(PageGuard, OnlyTheFirstLoadOfTheEmbeddedPageIsAllowed) {
    struct Case {
        const char* uri;
        WebKitNavigationType type;
        bool page_loaded;
        bool allowed;
    };
    const Case cases[] = {
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_OTHER, false, true},
        // Once the page is shown, nothing replaces it: not a reload, not its
        // own address loaded again, not a link within it.
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_RELOAD, true, false},
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_OTHER, true, false},
        {"tavelmoor://app/index.html#x", WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, true, false},
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, true, false},
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, true, false},
        {"tavelmoor://app/index.html", WEBKIT_NAVIGATION_TYPE_RELOAD, false, false},
        // Other places never.
        {"file:///tmp/clip.mp4", WEBKIT_NAVIGATION_TYPE_OTHER, false, false},
        {"https://example.com/", WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, false, false},
        {"tavelmoorx://app/index.html", WEBKIT_NAVIGATION_TYPE_OTHER, false, false},
        {"about:blank", WEBKIT_NAVIGATION_TYPE_OTHER, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigation_allowed(c.uri, c.type, c.page_loaded), c.allowed)
            << c.uri << " type " << c.type << " loaded " << c.page_loaded;
    }
}

// Only the six text-editing actions are kept. Navigation, media, inspector, input-method,
// no-action and custom items are all dropped.
TEST(PageGuard, TheContextMenuKeepsOnlyTextEditing) {
    for (WebKitContextMenuAction action :
         {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
          WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
          WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}) {
        EXPECT_TRUE(kept_in_context_menu(action)) << action;
    }
    for (WebKitContextMenuAction action :
         {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
          WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
          WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
          WEBKIT_CONTEXT_MENU_ACTION_UNICODE, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
          WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}) {
        EXPECT_FALSE(kept_in_context_menu(action)) << action;
    }
}

// trim_context_menu removes the items that are not kept and returns whether any remain. A menu
// made only of navigation items ends empty and returns false.
TEST(PageGuard, TrimmedMenuIsEmptyWithoutEditingItems) {
    WebKitContextMenu* page_menu = webkit_context_menu_new();
    for (WebKitContextMenuAction action :
         {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
          WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
        webkit_context_menu_append(page_menu, webkit_context_menu_item_new_from_stock_action(action));
    }
    EXPECT_FALSE(trim_context_menu(page_menu));
    EXPECT_EQ(webkit_context_menu_get_n_items(page_menu), 0u);
    g_object_unref(page_menu);

    WebKitContextMenu* field_menu = webkit_context_menu_new();
    for (WebKitContextMenuAction action :
         {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
          WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}) {
        webkit_context_menu_append(field_menu, webkit_context_menu_item_new_from_stock_action(action));
    }
    // The separator and the Unicode item must also go, and the kept items must stay in their
    // original order.
    webkit_context_menu_append(field_menu, webkit_context_menu_item_new_separator());
    webkit_context_menu_append(field_menu,
                               webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_UNICODE));
    EXPECT_TRUE(trim_context_menu(field_menu));
    std::vector<WebKitContextMenuAction> left;
    for (GList* item = webkit_context_menu_get_items(field_menu); item != nullptr; item = item->next) {
        left.push_back(webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(item->data)));
    }
    EXPECT_EQ(left, (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_CUT,
                                                          WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                          WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                                                          WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
    g_object_unref(field_menu);
}

// The hour constant shows that times are in microseconds, so t is 500 seconds. A first field of -1
// means the page never loaded. After a reload, another reload happens only once settle_time has
// passed since t: at t + settle_time - 1 the page stays gone, and at t + settle_time it loads
// again.
TEST(PageRecovery, AnEndedPageIsLoadedAgainButNeverInALoop) {
    struct Case {
        const char* what;
        PageLoads loads;
        std::int64_t now;
        AfterEnding next;
    };
    const std::int64_t t = 500'000'000;
    const std::int64_t hour = 3'600'000'000;
    const Case cases[] = {
        {"never loaded: the start failed", {-1, false, false}, t, AfterEnding::left_to_start_up},
        {"ended right after the first load", {t, false, false}, t + 1, AfterEnding::load_again},
        {"ended an hour after the first load", {t, false, false}, t + hour, AfterEnding::load_again},
        {"ended while being loaded again", {t, true, true}, t + hour, AfterEnding::stay_gone},
        {"ended right after it was loaded again", {t, true, false}, t + 1, AfterEnding::stay_gone},
        {"ended just before it settled", {t, true, false}, t + settle_time - 1, AfterEnding::stay_gone},
        {"loaded again and settled", {t, true, false}, t + settle_time, AfterEnding::load_again},
        {"loaded again, ended an hour later", {t, true, false}, t + hour, AfterEnding::load_again},
    };
    for (const Case& c : cases) EXPECT_EQ(after_ending(c.loads, c.now), c.next) << c.what;
}

// The reason picks the opening phrase. With load_again it ends with ". " followed by the
// lost-project and reloaded sentences; with stay_gone the phrase runs straight into the shared
// text saying that it ended just after reloading and asking for a restart.
TEST(PageRecovery, TheMessageSaysWhatEndedThatTheProjectIsLostAndWhatFollows) {
    struct Case {
        WebKitWebProcessTerminationReason reason;
        AfterEnding next;
        std::string text;
    };
    const std::string lost = "Das Projekt darin ist verloren.";
    const std::string loaded = " Der Editor wurde neu geladen und ist leer.";
    const std::string gone = ", gleich nachdem sie neu geladen wurde. " + lost +
                             " Der Editor lädt sie nicht noch einmal: Schließen Sie das Fenster und starten Sie den "
                             "Editor neu.";
    const Case cases[] = {
        {WEBKIT_WEB_PROCESS_CRASHED, AfterEnding::load_again, "Die Seite des Editors ist abgestürzt. " + lost + loaded},
        {WEBKIT_WEB_PROCESS_CRASHED, AfterEnding::stay_gone, "Die Seite des Editors ist abgestürzt" + gone},
        {WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, AfterEnding::load_again,
         "Die Seite des Editors hat zu viel Speicher gebraucht und wurde beendet. " + lost + loaded},
        {WEBKIT_WEB_PROCESS_TERMINATED_BY_API, AfterEnding::stay_gone, "Die Seite des Editors wurde beendet" + gone},
    };
    // Printing the reason on failure shows which termination case gave the wrong text.
    for (const Case& c : cases) EXPECT_EQ(ending_message(c.reason, c.next), c.text) << c.reason;
}

}  // namespace
}  // namespace tavelmoor::gtk
