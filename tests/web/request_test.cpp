// One request through the server's parts, without a socket: the events a
// row's handler and its directory's hook receive, form, cookie and upload
// splitting, caching, the renderer and the keyed store, the deferred jobs
// and the shared helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "web/httpd.h"

namespace {

// ---- a small table of our own, whose handler and hook record what they get

std::vector<std::string> seen;  // "code:name=value" per event
const char* status_answer = nullptr;
// The recorder reads these globals on every event, so a test that changes one sets it back for the
// tests after it.
bool end_upload_at_start = false;

// Null becomes "-", which lets a missing name or value show up in the expected lists.
std::string text(const char* p) { return p ? p : "-"; }

// Writes each event as its code and contents into seen, so a test can compare the whole sequence.
// It returns 0 to let the request go on, and 1 where it answers itself.
int recorder(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_HEADER: seen.push_back("2:" + text(ev->name) + "=" + text(ev->value)); return 0;
        case HTTP_EV_COOKIE: seen.push_back("3:" + text(ev->name) + "=" + text(ev->value)); return 0;
        case HTTP_EV_FORM: {
            std::string s = "4:";
            // argv is a flat list of pairs with the name at 2i and the value at 2i + 1; argc
            // counts pairs, not entries.
            for (int i = 0; i < ev->argc; ++i) s += text(ev->argv[2 * i]) + "=" + text(ev->argv[2 * i + 1]) + ";";
            seen.push_back(s);
            return 0;
        }
        case HTTP_EV_UPLOAD:
            // The data carries no end mark, so the string is built from its length.
            seen.push_back("5:" + std::to_string(ev->offset) + "/" + std::to_string(ev->length) + "/" +
                           (ev->data ? std::string(reinterpret_cast<const char*>(ev->data), size_t(ev->length)) : "-"));
            if (end_upload_at_start) {
                // Clearing the flag in the event and returning 1 is how a handler declines the
                // rest of an upload.
                ev->flags &= ~HTTP_F_EV_UPLOAD;
                return 1;
            }
            return 0;
        // Not recorded in seen, so the expected lists need no entry for it.
        case HTTP_EV_STATUS:
            ev->value = status_answer;
            return status_answer ? 1 : 0;
        default: seen.push_back(std::to_string(ev->code)); return 0;
    }
}

int hook(http_event* ev, http_request*) {
    // The name is not read for HTTP_EV_ROW; that event prints "-" in its place.
    seen.push_back("hook" + std::to_string(ev->code) + ":" + text(ev->code == HTTP_EV_ROW ? nullptr : ev->name));
    return 0;
}

const char lit_a[] = "literal";
// arg0 is the length without the closing zero, 7 for "literal". Tests recognise this page by that
// length, so text and number have to change together.
const page_segment one_literal[] = {{SEG_LITERAL | SEG_LAST, 0, 7, 0, 0, {.literal = reinterpret_cast<const uint8_t*>(lit_a)}}};

// The row with a null name ends the table. Only internal.htm carries 0x100, and a request for it
// from outside finds nothing.
const url_row rows[] = {
    {"", nullptr, one_literal, 0x200},
    {"form.cgi", recorder, one_literal, 0x4000 | 0x1000 | 0x2000 | 0x10000},
    {"up.cgi", recorder, one_literal, 0x8000},
    {"internal.htm", nullptr, one_literal, 0x100},
    {"static.htm", nullptr, one_literal, 0},
    {nullptr, nullptr, nullptr, 0},
};
const url_dir dirs[] = {{"/", rows, hook, 0x1000}, {nullptr, nullptr, nullptr, 0}};
const http_service service = {"T", 80, 0, dirs, -1};

// Owns one request for a test's scope. seen is emptied before the request is made, so events from
// an earlier one cannot mix in. r is null when no row answers, and the destructor hands that null
// on as well. Do not copy a Req: both copies would free the same request.
struct Req {
    http_request* r;
    Req(const char* method, const char* path, const char* query = nullptr) {
        seen.clear();
        r = httpd_req_create(method, path, query, -1, &service);
    }
    ~Req() { httpd_req_free(r); }
};

TEST(WebRequest, MethodsAndNamesFindTheirRowsOrNone) {
    // Case does not matter in method or name, and only the part after the last slash is looked up:
    // "/a/b/FORM.CGI" finds form.cgi and "/" finds the row with the empty name. PUT and HEAD fail
    // even where the row exists.
    const struct {
        const char* method;
        const char* path;
        bool found;
    } cases[] = {
        {"GET", "/", true},         {"get", "/a/b/FORM.CGI", true}, {"POST", "/form.cgi", true},
        {"PUT", "/", false},        {"GET", "/nosuch.htm", false},  {"GET", "/internal.htm", false},
        {"HEAD", "/form.cgi", false},
    };
    for (const auto& c : cases) {
        Req q(c.method, c.path);
        EXPECT_EQ(q.r != nullptr, c.found) << c.method << " " << c.path;
    }
}

TEST(WebRequest, HeadersCookiesAndFormReachHookAndHandler) {
    Req q("POST", "/form.cgi");
    ASSERT_NE(q.r, nullptr);
    // The whole header goes to the hook and the handler before its cookies are split off. A piece
    // without "=" ends the splitting, so d=4 after "broken" is not delivered.
    httpd_req_header(q.r, "Cookie", "a=1; b=2;  c=x=y; broken; d=4");
    // The null pair follows the last header and is passed on to both as an event of its own.
    httpd_req_header(q.r, nullptr, nullptr);
    // Each field tries one decoding rule: "+" and %20 become blanks, the incomplete "%2" and the
    // bad "%4g" stay as they are, and an empty value is kept. A value ends at a line break and the
    // rest up to "&" is dropped; a line break before a name is skipped, and "noeq" without "=" is
    // left out.
    const std::string body = "x=1&name=a+b%20c%2&empty=&pct=%4g&last=%41\r\nskipped&after=2&\r\nnext=3&noeq";
    httpd_req_body(q.r, reinterpret_cast<const uint8_t*>(body.data()), long(body.size()));
    long length = 0;
    EXPECT_EQ(httpd_req_dispatch(q.r, &length), nullptr);
    const std::vector<std::string> want = {
        "hook2:Cookie", "2:Cookie=a=1; b=2;  c=x=y; broken; d=4", "3:a=1", "3:b=2", "3:c=x=y",
        "hook2:-", "2:-=-",
        "4:x=1;name=a b c%2;empty=;pct=%4g;last=A;after=2;next=3;",
    };
    // Comparing the whole list fixes the order and also proves that nothing else was sent, such as
    // the form to a hook that did not ask for it.
    EXPECT_EQ(seen, want);
    EXPECT_EQ(length, 7);  // a single literal carries its length
}

// A directory whose hook takes forms: it hears the form before the handler
// and once more after it, with the handler's page, which it may replace.
const char lit_b[] = "other";
// Five bytes against the seven of one_literal, so the length alone tells which page was answered.
const page_segment other_literal[] = {
    {SEG_LITERAL | SEG_LAST, 0, 5, 0, 0, {.literal = reinterpret_cast<const uint8_t*>(lit_b)}}};
bool replace_after_form = false;
// Notes which page the event carries before changing it. Setting ev->page counts together with the
// return value 1; the handler's page stays when it returns 0.
int form_hook(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM && ev->code != HTTP_EV_FORM_DONE) return 0;
    seen.push_back("hook" + std::to_string(ev->code) + (ev->page == one_literal ? ":page" : ":other"));
    if (ev->code != HTTP_EV_FORM_DONE || !replace_after_form) return 0;
    ev->page = other_literal;
    return 1;
}
// The one flag brings the hook both form events, codes 4 and 11.
const url_dir form_dirs[] = {{"/", rows, form_hook, HTTP_F_EV_FORM}, {nullptr, nullptr, nullptr, 0}};
const http_service form_service = {"T", 80, 0, form_dirs, -1};

TEST(WebRequest, AFormHookHearsTheFormBeforeAndAfterTheHandlerAndMayAnswer) {
    for (bool replace : {false, true}) {
        seen.clear();
        replace_after_form = replace;
        http_request* r = httpd_req_create("POST", "/form.cgi", nullptr, -1, &form_service);
        ASSERT_NE(r, nullptr);
        const std::string body = "a=1";
        httpd_req_body(r, reinterpret_cast<const uint8_t*>(body.data()), long(body.size()));
        long length = 0;
        httpd_req_dispatch(r, &length);
        // The same list holds for both passes, because the hook records the page before it
        // replaces it.
        const std::vector<std::string> want = {"hook4:page", "4:a=1;", "hook11:page"};
        EXPECT_EQ(seen, want) << replace;
        EXPECT_EQ(length, replace ? 5 : 7);
        httpd_req_free(r);
    }
    replace_after_form = false;
}

TEST(WebRequest, BodyBeyondTheTextAndFormsBeyond256PairsAreCut) {
    Req q("POST", "/form.cgi");
    std::string body;
    for (int i = 0; i < 300; ++i) body += "k=" + std::to_string(i % 10) + "&";
    // The 300 pairs of four bytes take 1,200 bytes and the filler brings the body to 5,000. The
    // text limit thus cuts only filler, and all the pairs are still there when the pair limit
    // applies.
    body.resize(5000, 'z');
    httpd_req_body(q.r, reinterpret_cast<const uint8_t*>(body.data()), long(body.size()));
    EXPECT_EQ(q.r->text_length, 4095);
    long length = 0;
    httpd_req_dispatch(q.r, &length);
    ASSERT_FALSE(seen.empty());
    // 4,095 bytes hold 4095/4 = 1023 pairs; only the first 256 are handed on.
    size_t pairs = 0;
    // The recorder writes one ";" after each pair, so counting them counts the pairs.
    for (char c : seen.back()) pairs += c == ';';
    EXPECT_EQ(pairs, 256u);
}

TEST(WebRequest, ContentLengthIsPlainDecimalOnly) {
    // Blanks around the digits are accepted. Signs, an empty text, trailing letters and a number
    // too large for a long give -1, which keeps them apart from a real length of 0.
    const struct {
        const char* value;
        long want;
    } cases[] = {{"0", 0}, {"12", 12}, {" 5 ", 5}, {"-1", -1}, {"abc", -1}, {"1x", -1}, {"", -1},
                 {"99999999999999999999", -1}, {"+3", -1}};
    for (const auto& c : cases) EXPECT_EQ(httpd_content_length(c.value), c.want) << c.value;
}

TEST(WebRequest, LinesAndTokens) {
    char block[] = "GET /a?b HTTP/1.0\r\nHost: x\nrest";
    int pos = 0;
    EXPECT_STREQ(httpd_read_line(block, int(std::strlen(block)), &pos), "GET /a?b HTTP/1.0");
    // sizeof gives the full length whatever the first call wrote into the block, where strlen
    // would stop at a zero put at the line's end. Both "\r\n" and a bare "\n" end a line.
    EXPECT_STREQ(httpd_read_line(block, int(sizeof block - 1), &pos), "Host: x");
    EXPECT_EQ(httpd_read_line(block, int(sizeof block - 1), &pos), nullptr);  // no line end yet
    char line[] = "  one \"two three\"\tfour";
    char* cur = line;
    // Each call moves cur past the token it returns. Blanks and tabs separate tokens, and quotes
    // hold one together and are removed.
    EXPECT_STREQ(httpd_next_token(&cur), "one");
    EXPECT_STREQ(httpd_next_token(&cur), "two three");
    EXPECT_STREQ(httpd_next_token(&cur), "four");
    EXPECT_EQ(httpd_next_token(&cur), nullptr);
}

TEST(WebRequest, UploadDeliversTheFileBetweenPartHeaderAndTrailer) {
    const std::string head = "--BND\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n";
    const std::string file = "0123456789";
    const std::string trailer = "\r\n--BND--\r\n";  // boundary line + 6
    const std::string body = head + file + trailer;
    // The cuts fall at the three awkward places: none at all, three bytes into the file, and
    // inside the trailer, whose first part then arrives together with file data and must not be
    // passed on as such.
    for (size_t split : {size_t(0), head.size() + 3, body.size() - 4}) {
        end_upload_at_start = false;
        Req q("POST", "/up.cgi");
        // No Content-Length header is sent here, so the length is set by hand. The file's size
        // follows from it: 72 bytes of body less 51 of part header and 11 of trailer leave 10.
        q.r->length = long(body.size());
        const auto* b = reinterpret_cast<const uint8_t*>(body.data());
        if (split) httpd_req_body(q.r, b, long(split));
        httpd_req_body(q.r, b + split, long(body.size() - split));
        // A null piece of length 0 tells the request that the body is complete.
        httpd_req_body(q.r, nullptr, 0);
        std::string got;
        for (const std::string& s : seen)
            if (s.rfind("5:", 0) == 0 && s.back() != '-') got += s.substr(s.rfind('/') + 1);
        // The upload opens with offset -1 and the file's size before any data, which gives a
        // handler the chance to refuse it.
        EXPECT_EQ(seen.front(), "5:-1/10/-") << split;
        // The file may come in several events, so only the joined data is compared, not how it was
        // cut.
        EXPECT_EQ(got, file) << split;
        // The closing event has no data, and its offset equals the number of bytes delivered.
        EXPECT_EQ(seen.back(), "5:10/0/-") << split;
    }
    // A handler that ends the upload at its start gets nothing more.
    end_upload_at_start = true;
    Req q("POST", "/up.cgi");
    q.r->length = long(body.size());
    httpd_req_body(q.r, reinterpret_cast<const uint8_t*>(body.data()), long(body.size()));
    httpd_req_body(q.r, nullptr, 0);
    // Neither the data nor the closing event follows, so a handler that declines must clean up at
    // once.
    EXPECT_EQ(seen, std::vector<std::string>{"5:-1/10/-"});
    end_upload_at_start = false;
}

TEST(WebRequest, CachingLinesAndNotModified) {
    struct Case {
        const char* path;
        bool ims;
        const char* status;
        const char* first_line;
    };
    const Case cases[] = {
        {"/static.htm", false, nullptr, "Cache-Control: max-age=2592000"},
        {"/static.htm", true, "304 Not Modified", nullptr},
        {"/form.cgi", false, nullptr, "Cache-Control: no-cache"},  // a handler: no-cache, still a length
    };
    for (const Case& c : cases) {
        Req q("GET", c.path);
        // The value is no date and still brings a 304: the header's presence alone decides.
        if (c.ims) httpd_req_header(q.r, "If-Modified-Since", "whatever");
        long length = 0;
        const char* st = httpd_req_dispatch(q.r, &length);
        EXPECT_EQ(text(st), text(c.status)) << c.path;
        // The first call gives the first line; with a 304 there is none at all.
        const char* line = httpd_resp_headers(q.r);
        // rfind with position 0 tests only the beginning, so whatever follows the directive is
        // left open.
        if (c.first_line) EXPECT_EQ(std::string(text(line)).rfind(c.first_line, 0), 0u) << c.path << text(line);
        else EXPECT_EQ(line, nullptr) << c.path;
        EXPECT_EQ(length, c.ims ? 0 : 7) << c.path;
    }
}

// ---- the renderer

std::vector<uint16_t> loop_seen;
// A loop function is asked before each pass with a counter from 0, and a zero answer ends the
// loop: three passes see 0, 1 and 2.
int loops_three(const uint16_t*, uint16_t counter, http_request*) { return counter < 3; }
int loops_none(const uint16_t*, uint16_t, http_request*) { return 0; }
int loops_two(const uint16_t*, uint16_t counter, http_request*) { return counter < 2; }
// Records and prints argument 1 as the renderer passed it, which shows whether the loop index was
// filled in.
void tag_args(const uint16_t* a, tag_result* r, http_request*) {
    loop_seen.push_back(a[1]);
    r->type = TAG_INT;
    r->value.number = a[1];
}
std::string big(3000, 'b');
void tag_big(const uint16_t*, tag_result* r, http_request*) {
    r->type = TAG_STRING;
    // The text is sent over several render calls, so it has to outlive the tag's own call.
    r->value.text = big.c_str();
}
uint8_t buffer5000[5000];
void tag_buffer(const uint16_t*, tag_result* r, http_request*) {
    r->type = TAG_BUFFER;
    r->value.buffer = buffer5000;
    r->length = sizeof buffer5000;
}

// Works on string literals only, since sizeof a pointer would give the wrong length. It never sets
// SEG_LAST, so a page's final segment is written out in full.
#define LIT(s) {SEG_LITERAL, 0, sizeof(s) - 1, 0, 0, {.literal = reinterpret_cast<const uint8_t*>(s)}}

// Plays the part of the sender: it asks for one piece after another until null. space goes in as
// the room and comes back as the bytes given.
std::string render_all(const page_segment* page, int room) {
    http_request r{};
    r.page = page;
    std::string out;
    for (int guard = 0; guard < 10000; ++guard) {
        int space = room;
        const char* p = httpd_render(&r, &space);
        if (!p) break;
        EXPECT_LE(space, room);
        out.append(p, size_t(space));
    }
    return out;
}

TEST(WebRender, LoopsConditionsAndIndexArguments) {
    // [a] loop3{ [x] loop2{ tag(@0 as argument 1) } } loop0{ [never] } [z]
    const page_segment page[] = {
        LIT("a"),
        {SEG_LOOP, 5, 0, 0, 0, {.loop = loops_three}},
        LIT("x"),
        {SEG_LOOP, 2, 0, 0, 0, {.loop = loops_two}},
        {SEG_VAR | SEG_ARG1_INDEX, 0, 0, 0, 0, {.var = tag_args}},
        {SEG_LOOP, 2, 0, 0, 0, {.literal = nullptr}},
        {SEG_LOOP, 5, 0, 0, 0, {.literal = nullptr}},
        {SEG_LOOP, 2, 0, 0, 0, {.loop = loops_none}},
        LIT("never"),
        {SEG_LOOP, 2, 0, 0, 0, {.literal = nullptr}},
        {SEG_LITERAL | SEG_LAST, 0, 1, 0, 0, {.literal = reinterpret_cast<const uint8_t*>("z")}},
    };
    loop_seen.clear();
    // The tag prints the outer index once per inner pass, so each "x" is followed by the same
    // digit twice. The loop that refuses its first pass skips to its end mark.
    EXPECT_EQ(render_all(page, 1400), "ax00x11x22z");
    EXPECT_EQ(loop_seen, (std::vector<uint16_t>{0, 0, 1, 1, 2, 2}));
    // A level that is not open ends the output there.
    const page_segment bad[] = {
        LIT("a"),
        {SEG_LOOP, 2, 0, 0, 0, {.loop = loops_two}},
        {SEG_VAR | SEG_ARG1_INDEX, 0, 0, 2, 0, {.var = tag_args}},
        {SEG_LOOP | SEG_LAST, 2, 0, 0, 0, {.literal = nullptr}},
    };
    // The tag asks for the index of level 2 while only level 0 is open.
    EXPECT_EQ(render_all(bad, 1400), "a");
}

TEST(WebRender, LongStringsGoOnFromThePendingTextAndBuffersAreCut) {
    const page_segment page[] = {
        LIT("head"),
        {SEG_VAR, 0, 0, 0, 0, {.var = tag_big}},
        {SEG_LITERAL | SEG_LAST, 0, 4, 0, 0, {.literal = reinterpret_cast<const uint8_t*>("tail")}},
    };
    http_request r{};
    r.page = page;
    int space = 1000;
    ASSERT_NE(httpd_render(&r, &space), nullptr);
    // A literal is handed out on its own, although 996 more bytes would fit.
    EXPECT_EQ(space, 4);
    space = 1000;
    httpd_render(&r, &space);
    EXPECT_EQ(space, 1000);
    // Of the 3,000 bytes 1,000 have gone out; the rest waits in the request and is sent before the
    // next segment is looked at.
    EXPECT_EQ(r.text_length, 2000);
    EXPECT_EQ(render_all(page, 1000), "head" + big + "tail");
    const page_segment buf[] = {{SEG_VAR | SEG_LAST, 0, 0, 0, 0, {.var = tag_buffer}}};
    EXPECT_EQ(render_all(buf, 1400).size(), size_t(TAG_BUFFER_MAX));
}

TEST(WebRender, AFourthNestedLoopEndsTheOutput) {
    // The jumps 8, 6, 4 and 2 all match their ends, so nothing but the depth stops this page. "b"
    // is printed once, before the fourth loop is reached.
    const page_segment page[] = {
        LIT("a"),
        {SEG_LOOP, 8, 0, 0, 0, {.loop = loops_two}},
        {SEG_LOOP, 6, 0, 0, 0, {.loop = loops_two}},
        {SEG_LOOP, 4, 0, 0, 0, {.loop = loops_two}},
        LIT("b"),
        {SEG_LOOP, 2, 0, 0, 0, {.loop = loops_two}},
        {SEG_LOOP, 2, 0, 0, 0, {.literal = nullptr}},
        {SEG_LOOP, 4, 0, 0, 0, {.literal = nullptr}},
        {SEG_LOOP, 6, 0, 0, 0, {.literal = nullptr}},
        {SEG_LOOP | SEG_LAST, 8, 0, 0, 0, {.literal = nullptr}},
    };
    EXPECT_EQ(render_all(page, 1400), "ab");
}

TEST(WebRender, KeyedStoreKeepsOrReplacesByKeyAndSize) {
    http_request r{};
    static char k1, k2;  // keys: only their addresses count
    char* a = static_cast<char*>(httpd_reqdata_alloc(&r, &k1, 8));
    std::strcpy(a, "abcdefg");
    EXPECT_EQ(httpd_reqdata_alloc(&r, &k1, 4), a);  // smaller: the same block, content kept
    EXPECT_STREQ(static_cast<char*>(httpd_reqdata_find(&r, &k1)), "abcdefg");
    // A larger size replaces the block, so the old pointer must not be used after this call.
    char* b = static_cast<char*>(httpd_reqdata_alloc(&r, &k1, 64));
    EXPECT_EQ(httpd_reqdata_size(&r, &k1), 64u);
    EXPECT_EQ(httpd_reqdata_find(&r, &k1), b);
    httpd_reqdata_text(&r, &k2, "two");
    EXPECT_STREQ(static_cast<char*>(httpd_reqdata_find(&r, &k2)), "two");
    httpd_reqdata_free(&r, &k1);
    EXPECT_EQ(httpd_reqdata_find(&r, &k1), nullptr);
    EXPECT_EQ(httpd_reqdata_size(&r, &k1), 0u);
    // The request lives on the stack and is not passed to httpd_req_free, so the test frees each
    // key itself. With the last one gone the list is empty again.
    httpd_reqdata_free(&r, &k2);
    EXPECT_EQ(r.store, nullptr);
}

// ---- deferred jobs

int runs_a = 0, runs_b = 0, runs_once = 0;
void job_a(void*) { ++runs_a; }
void job_b(void*) { ++runs_b; }
void job_once(void*) {
    // Removes itself while it is running, which the job list has to survive in the middle of a
    // pass.
    httpd_timer_remove(job_once);
    ++runs_once;
}

TEST(WebJobs, EveryPassOnceAndRemovalAtTheHead) {
    httpd_timer_add(0, job_a, nullptr);
    httpd_timer_add(0, job_once, nullptr);
    httpd_timer_add(0, job_b, nullptr);
    // New jobs go to the front, so the list now reads job_b, job_b, job_once, job_a. A delay of 0
    // makes each of them due on every pass, and two passes over two jobs give runs_b = 4.
    httpd_timer_add(0, job_b, nullptr);  // the head: a second job of the same function
    EXPECT_EQ(httpd_timer_add(0, nullptr, nullptr), nullptr);
    httpd_timer_run();
    httpd_timer_run();
    EXPECT_EQ(runs_a, 2);
    EXPECT_EQ(runs_once, 1);
    EXPECT_EQ(runs_b, 4);
    // Removing the head's function ends the next pass there: the jobs
    // behind it run on the pass after.
    httpd_timer_remove(job_b);
    httpd_timer_run();
    EXPECT_EQ(runs_a, 2);
    httpd_timer_run();  // the second job of job_b is the new head
    EXPECT_EQ(runs_a, 2);
    // Two passes went into taking off the two job_b entries, each ending its pass; only this third
    // one gets to job_a. runs_b stays at 4, so the single removal stopped both.
    httpd_timer_run();
    EXPECT_EQ(runs_a, 3);
    EXPECT_EQ(runs_b, 4);
    // Clears the list for the next test; the passes after it drop the entry and show that it no
    // longer runs.
    httpd_timer_remove(job_a);
    httpd_timer_run();
    httpd_timer_run();
    EXPECT_EQ(runs_a, 3);
}

int self_sum = 0, self_runs = 0;
void job_self(void* argument) {
    httpd_timer_remove(job_self);
    self_sum += *static_cast<int*>(argument);
    ++self_runs;
}

// Two jobs of one function with their own data (two restores posted in one
// second): each removes only itself, so both run, each once.
TEST(WebJobs, AJobRemovingItselfLeavesItsTwinQueued) {
    int one = 1, two = 2;
    httpd_timer_add(0, job_self, &one);
    httpd_timer_add(0, job_self, &two);
    // More passes than jobs, because a removal at the head can end a pass early. one and two must
    // stay alive until the loop is done, as the jobs hold their addresses.
    for (int pass = 0; pass < 4; ++pass) httpd_timer_run();
    EXPECT_EQ(self_runs, 2);
    // The sum shows that each job ran with its own data: one of them running twice would give 2 or
    // 4.
    EXPECT_EQ(self_sum, 3);
}

// ---- helpers

TEST(WebHelpers, NetmaskAddressTextAndEscaping) {
    // Valid means ones followed by zeros without a gap, and both extremes count: no ones at all
    // and all ones.
    const struct {
        const char* mask;
        int valid;
    } masks[] = {{"255.255.255.0", 1}, {"255.255.254.0", 1}, {"255.0.255.0", 0}, {"0.0.0.0", 1},
                 {"255.255.255.255", 1}, {"0.255.255.255", 0}, {"255.255.255.1", 0}};
    for (const auto& m : masks) {
        unsigned b[4];
        ASSERT_EQ(std::sscanf(m.mask, "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]), 4);
        const uint8_t bytes[4] = {uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])};
        uint32_t net;
        // Copying the bytes keeps them in network order whatever the host's byte order is.
        std::memcpy(&net, bytes, 4);
        EXPECT_EQ(web_netmask_valid(net), m.valid) << m.mask;
        char text[16];
        web_ipv4_to_text(text, net);
        EXPECT_STREQ(text, m.mask);
    }
    char out[64];
    web_escape_html(out, sizeof out, "<a href=\"x\">&'</a>");
    EXPECT_STREQ(out, "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    web_escape_attr(out, sizeof out, "a\"b\nc");
    EXPECT_STREQ(out, "a&quot;b&#10;c");
    // Quotes, angle brackets and backslashes become \x escapes, so the text can neither close the
    // string nor end the script element.
    web_escape_script(out, sizeof out, "x';</script>\\");
    EXPECT_STREQ(out, "x\\x27;\\x3c/script\\x3e\\x5c");
    // Cut to fit, never inside an escape.
    web_escape_html(out, 8, "ab<<<<");
    EXPECT_STREQ(out, "ab&lt;");
}

}  // namespace
