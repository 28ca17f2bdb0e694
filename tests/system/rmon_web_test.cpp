// The RMON pages of a booted switchfw, from outside with curl: the
// free-index create of the alarm form, a full alarm table, deletes, owners
// holding markup, the statistics page's buttons, and a history control
// row changed while disabled that keeps its change over a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

using snmptest::run;

// A plain substring search: the expected text must match the page byte for byte, spacing and quote
// style included.
bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// Each test boots its own switchfw child on a fresh state folder and logs in once; the session
// cookie kept here goes with each later get and post. Tests may therefore count on empty alarm and
// event tables at the start.
class RmonPages : public ::testing::Test {
protected:
    // Also run by restart(), so it must work a second time on the same state folder. Its
    // assertions return from this function only, which is why a caller in a test body needs
    // ASSERT_NO_FATAL_FAILURE.
    void SetUp() override {
        // Chosen anew at each boot; base() derives the web port from it, so URLs must be built
        // after this line.
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state", "--exit-on-reset",
                                     "--port-offset", std::to_string(off_)},
            true);
        ASSERT_TRUE(testsupport::console_to_shell(*sw_, testsupport::TEST_PASSWORD)) << sw_->output();
        // The server starts before the saved password loads: retry the login.
        ASSERT_TRUE(testsupport::eventually(
            [&] {
                // The -i option puts the response headers into the output, where the cookie is
                // looked for.
                const std::string head = run("curl -s -i --max-time 30 -d 'user=admin&pass=" +
                                             std::string(testsupport::TEST_PASSWORD) + "&vtime=1' '" + base() +
                                             "/login.cgi' 2>/dev/null");
                std::smatch m;
                // Only a cookie of exactly 24 uppercase hex digits counts as a login. Anything
                // else, a refused connection included, makes eventually try again until its 60
                // seconds run out.
                if (!std::regex_search(head, m, std::regex("Set-Cookie: Switch=([0-9A-F]{24});"))) return false;
                cookie_ = m[1];
                return true;
            },
            60000))
            << "no login";
    }
    // Boots again on the same state folder. The child is killed rather than shut down, so only
    // settings already written to the folder can come back. The cookie is emptied so that the old
    // session cannot stand in for a new login.
    void restart() {
        sw_->kill_now();
        sw_.reset();
        cookie_.clear();
        SetUp();
    }
    // The pointer is null when SetUp ended before the child was made.
    void TearDown() override {
        if (sw_) sw_->kill_now();
    }
    // Web port 80 shifted by the offset: an offset of 20000 gives port 20080.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    // The single quotes keep the shell from acting on ? and & in the path, so a path must hold no
    // single quote itself.
    std::string get(const std::string& path) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' '" + base() + path + "' 2>/dev/null");
    }
    // The --data-raw option makes the request a POST and sends the form unchanged. Nothing is
    // encoded here: callers write %3C or + themselves, and a single quote would end the shell
    // argument.
    std::string post(const std::string& path, const std::string& form) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' --data-raw '" + form + "' '" + base() + path +
                   "' 2>/dev/null");
    }
    // The RAM log as the diagnostic shell prints it.
    std::string ram_log() {
        // The length is taken before the command is sent, so the boot and login output on the
        // console is cut from the result.
        const size_t from = sw_->output().size();
        sw_->send_line("log");
        sw_->expect("BCM.0> ", 30000);
        return sw_->output().substr(from);
    }
    // The alarm form's row index (its hidden ctrl_id), -1 without a form.
    static int form_index(const std::string& page) {
        // Error pages carry no such hidden field, so -1 also tells the tests that no form was
        // given.
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("name=\"ctrl_id\" value=\"([0-9]+)\""))) return -1;
        return std::stoi(m[1]);
    }
    // An alarm as its form posts it: port 3's Packets, delta, every 30 s.
    std::string alarm_form(int index, const std::string& owner = "web") {
        // The owner goes in as it stands and must already be form-encoded. Tests edit this string
        // by searching for whole name=value pairs, so renaming a field or changing a default here
        // breaks those edits.
        return "ctrl_id=" + std::to_string(index) +
               "&input_interval=30&sel_var_interface=3&sel_alarm_var=3&sel_alarm_sample_type=2&sel_alarm_startup=1"
               "&input_alarm_rising_threshold=100&input_alarm_falling_threshold=10&sel_rising_event=0"
               "&sel_falling_event=0&input_owner=" +
               owner;
    }
    // Create, then save the form: the new alarm's index.
    int make_alarm() {
        // The create request alone leaves a row under creation; the alarm becomes valid, and
        // listed, only with the save below.
        const int index = form_index(post("/rmonlite_alarm_create.cgi", "create=1"));
        if (index <= 0) return index;
        const std::string saved = post("/rmonlite_alarm_modify.cgi", alarm_form(index));
        // A refused save answers with an error page that lacks this heading, so the result is -1
        // although the row exists.
        return has(saved, "Modify, Index") ? index : -1;
    }
    // The indexes the alarm list shows.
    std::string listed_alarms() {
        // Reads the indexes from the delete links, in page order, joined by commas: links for rows
        // 1, 2 and 4 give "1,2,4".
        const std::string page = get("/rmonlite_alarm_overview.htm");
        std::string out;
        static const std::regex link("rmonlite_alarm_delete\\.cgi\\?ctrl_id=([0-9]+)");
        // The iterator points into the page text, so the page has to stay in a named variable for
        // the whole loop. The default-made iterator marks the end.
        for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it)
            out += (out.empty() ? "" : ",") + (*it)[1].str();
        return out;
    }

    // Declared before the child so that it is destroyed after it: the firmware's state folder
    // outlives the process using it.
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    std::string cookie_;
};

TEST_F(RmonPages, CreateTakesTheFirstFreeIndexAndReusesARowUnderCreation) {
    // Asserted, not just expected: the steps below need rows 1 to 4 to exist with no gaps.
    for (int want = 1; want <= 4; ++want) ASSERT_EQ(make_alarm(), want);
    EXPECT_TRUE(has(post("/rmonlite_alarm_delete.cgi", "ctrl_id=3"), "<h2>RMON Alarm</h2>"));
    EXPECT_EQ(listed_alarms(), "1,2,4");
    // Alarms 1, 2 and 4 valid: the form opens for 3.
    const std::string form = post("/rmonlite_alarm_create.cgi", "create=1");
    EXPECT_EQ(form_index(form), 3) << form;
    EXPECT_TRUE(has(form, "<h3>Create New Alarm</h3>")) << form;
    // Row 3 is under creation: out of the list, and the next create
    // reuses it.
    EXPECT_EQ(listed_alarms(), "1,2,4");
    // The second create gets 3 again, not 5, because the first one was never saved.
    EXPECT_EQ(form_index(post("/rmonlite_alarm_create.cgi", "create=1")), 3);

    // The list's link: the form of row 2 under its heading, nothing changed.
    const std::string shown = get("/rmonlite_alarm_modify.cgi?ctrl_id=2");
    EXPECT_TRUE(has(shown, "<h3>Modify, Index 02</h3>")) << shown;
    EXPECT_TRUE(has(shown, "name=\"input_interval\" size=\"8\" value=\"30\"")) << shown;
    // The page sets its select boxes by script, so the chosen value shows as an assignment and not
    // as a selected option.
    EXPECT_TRUE(has(shown, "sel_var_interface.value = \"3\"")) << shown;
    EXPECT_TRUE(has(shown, "sel_alarm_var.value = \"3\"")) << shown;
    EXPECT_TRUE(has(get("/rmonlite_alarm_overview.htm"), "<td>Packets.3</td><td>Delta</td>"));

    // Saving with the interface unassigned keeps the variable; a refused
    // value (sample type 7) leaves the row under creation and out of the
    // list until a good save.
    std::string keep = alarm_form(2);
    // The counts are the lengths of the texts replaced, 19 here and 15 below. If a text is not
    // found, replace throws and the test fails.
    keep.replace(keep.find("sel_var_interface=3"), 19, "sel_var_interface=0");
    keep.replace(keep.find("sel_alarm_var=3"), 15, "sel_alarm_var=5");
    EXPECT_TRUE(has(post("/rmonlite_alarm_modify.cgi", keep), "Modify, Index 02"));
    // The save posted variable 5 with interface 0, yet 3 is still shown: without an interface the
    // posted variable is not applied.
    EXPECT_TRUE(has(get("/rmonlite_alarm_modify.cgi?ctrl_id=2"), "sel_alarm_var.value = \"3\""));
    std::string bad = alarm_form(2);
    bad.replace(bad.find("sel_alarm_sample_type=2"), 23, "sel_alarm_sample_type=7");
    const std::string refused = post("/rmonlite_alarm_modify.cgi", bad);
    EXPECT_TRUE(has(refused, "<h2>RMON Alarm Table Set</h2>")) << refused;
    EXPECT_TRUE(has(refused, "Set the RMON_Alarm.SampleType failed!")) << refused;
    EXPECT_EQ(listed_alarms(), "1,4");
    EXPECT_TRUE(has(post("/rmonlite_alarm_modify.cgi", alarm_form(2)), "Modify, Index 02"));
    EXPECT_EQ(listed_alarms(), "1,2,4");
    EXPECT_TRUE(has(ram_log(), "Alarm index=2, entry modified!"));

    // A row that does not exist: the form's reads answer the probe's error.
    const std::string missing = get("/rmonlite_alarm_modify.cgi?ctrl_id=99");
    // The page still draws the form and its heading for the index asked for; only the field values
    // reveal that the row is missing.
    EXPECT_TRUE(has(missing, "<h3>Modify, Index 99</h3>")) << missing;
    EXPECT_TRUE(has(missing, "name=\"input_interval\" size=\"8\" value=\"SNMP Error\"")) << missing;

    // Deletes need a positive index; a refused one changes nothing.
    for (const char* bad_index : {"0", "-1", "x", ""}) {
        const std::string page = post("/rmonlite_alarm_delete.cgi", std::string("ctrl_id=") + bad_index);
        EXPECT_TRUE(has(page, "<h2>RMON Alarm Table delete</h2>")) << bad_index << page;
    }
    EXPECT_TRUE(has(post("/rmonlite_event_delete.cgi", "ctrl_id=0"), "<h2>RMON Event Table delete</h2>"));
    EXPECT_EQ(listed_alarms(), "1,2,4");
}

TEST_F(RmonPages, AFullAlarmTableGivesTheErrorPageAndNoForm) {
    // Thirty saved alarms fill the table. Checking each index also proves that it started empty
    // and filled in order.
    for (int i = 1; i <= 30; ++i) ASSERT_EQ(make_alarm(), i);
    const std::string page = post("/rmonlite_alarm_create.cgi", "create=1");
    EXPECT_TRUE(has(page, "<h2>RMON Alarm Table create</h2>")) << page;
    EXPECT_TRUE(has(page, "Fail on creating New Alarm entry!")) << page;
    EXPECT_EQ(form_index(page), -1) << page;
    EXPECT_TRUE(has(ram_log(), "Alarm row creation failed!!!"));
    // Room again after a delete: the form opens for the freed index.
    post("/rmonlite_alarm_delete.cgi", "ctrl_id=17");
    // With 1 to 30 taken and 17 deleted, 17 is the only index left to hand out.
    EXPECT_EQ(form_index(post("/rmonlite_alarm_create.cgi", "create=1")), 17);
}

TEST_F(RmonPages, AFullEventTableGivesTheErrorPageAndNoForm) {
    // The event table takes 60 rows, twice as many as the alarm table. Each event is saved before
    // the next create, so that no row stays under creation.
    for (int i = 1; i <= 60; ++i) {
        ASSERT_EQ(form_index(post("/rmonlite_event_create.cgi", "create=1")), i);
        ASSERT_TRUE(has(post("/rmonlite_event_modify.cgi", "ctrl_id=" + std::to_string(i) +
                                                               "&input_Desc=e&input_type=1&input_community=&input_owner=o"),
                        "Modify, Index"));
    }
    const std::string events = post("/rmonlite_event_create.cgi", "create=1");
    EXPECT_TRUE(has(events, "<h2>RMON Event Table create</h2>")) << events;
    EXPECT_TRUE(has(events, "Fail on creating New Event entry!")) << events;
    EXPECT_EQ(form_index(events), -1) << events;
    EXPECT_TRUE(has(ram_log(), "ssphandler_rmonlite_event_create_cgi row creation failed!!!"));
}

TEST_F(RmonPages, OwnersAndDescriptionsHoldingMarkupShowAsText) {
    const std::string markup = "%3Cb%3Ex%22%3E%3C%2Fb%3E";  // <b>x"></b>
    // The double quote has to be escaped too, since the same text is placed inside a quoted value
    // attribute in the forms.
    const std::string escaped = "&lt;b&gt;x&quot;&gt;&lt;/b&gt;";
    ASSERT_EQ(make_alarm(), 1);
    EXPECT_TRUE(has(post("/rmonlite_alarm_modify.cgi", alarm_form(1, markup)), "Modify, Index 01"));
    const std::string list = get("/rmonlite_alarm_overview.htm");
    EXPECT_TRUE(has(list, "<td>" + escaped + "</td>")) << list;
    // The escaped copy found above does not rule out a raw one elsewhere on the page, so its
    // absence is checked separately.
    EXPECT_FALSE(has(list, "<b>x")) << list;
    const std::string form = get("/rmonlite_alarm_modify.cgi?ctrl_id=1");
    EXPECT_TRUE(has(form, "maxlength=\"20\" value=\"" + escaped + "\">")) << form;
    EXPECT_FALSE(has(form, "<b>x")) << form;

    const std::string event_form = post("/rmonlite_event_create.cgi", "create=1");
    ASSERT_EQ(form_index(event_form), 1) << event_form;
    const std::string saved = post("/rmonlite_event_modify.cgi", "ctrl_id=1&input_Desc=" + markup +
                                                                     "&input_type=2&input_community=" + markup +
                                                                     "&input_owner=" + markup);
    EXPECT_TRUE(has(saved, "<h3>Modify, Index 01</h3>")) << saved;
    EXPECT_TRUE(has(saved, "name=\"input_Desc\" size=\"40\" maxlength=\"127\" value=\"" + escaped + "\"")) << saved;
    EXPECT_TRUE(has(saved, "maxlength=\"127\" value=\"" + escaped + "\">")) << saved;
    EXPECT_FALSE(has(saved, "<b>x")) << saved;
    const std::string events = get("/rmonlite_event_overview.htm");
    EXPECT_TRUE(has(events, "<td>" + escaped + "</td><td>2:Log</td><td>" + escaped + "</td>")) << events;
    EXPECT_FALSE(has(events, "<b>x")) << events;

    // A 200-byte owner is cut to 127 bytes.
    const std::string long_owner(200, 'o');
    EXPECT_TRUE(has(post("/rmonlite_alarm_modify.cgi", alarm_form(1, long_owner)), "Modify, Index 01"));
    // The closing tag directly after the 127th letter proves the exact length. The form's
    // maxlength of 20 binds only browsers, so curl can post a longer owner.
    EXPECT_TRUE(has(get("/rmonlite_alarm_overview.htm"), "<td>" + std::string(127, 'o') + "</td>"));
}

TEST_F(RmonPages, StatisticsButtonsFollowTheRowsStatus) {
    // Without set_row_sts the request only shows the port and leaves its row as it was.
    const std::string off = post("/rmonlite_stat_port.cgi", "port_id=03");
    EXPECT_TRUE(has(off, "<h3>Port 03 - Disabled</FONT></h3>")) << off;
    EXPECT_TRUE(has(off, "value='Enable'")) << off;
    EXPECT_TRUE(has(off, "value=\"Clear Counter\" disabled ")) << off;
    EXPECT_TRUE(has(off, "value=\"Refresh\" disabled ")) << off;
    const std::string on = post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=1");
    EXPECT_TRUE(has(on, "<h3>Port 03 - <FONT color=green>Enabled</FONT></h3>")) << on;
    EXPECT_TRUE(has(on, "value='Disable'")) << on;
    // The spaces matter: this text matches only when no disabled attribute stands between the
    // value and onclick.
    EXPECT_TRUE(has(on, "value=\"Clear Counter\"   onclick")) << on;
    const std::string overview = get("/rmonlite_stat_overview.htm");
    EXPECT_TRUE(has(overview, "port_id=03\">03</a></td><td>monitor</td><td><FONT color=green>Enabled</td>"))
        << overview;
    // Port 25, shown as G1, was not touched: enabling port 3 must not change other rows.
    EXPECT_TRUE(has(overview, "port_id=25\">G1</a></td><td>monitor</td><td>Disabled</td>")) << overview;
    // Value 2 disables the row again, where 1 enabled it above.
    EXPECT_TRUE(has(post("/rmonlite_stat_port.cgi", "port_id=03&set_row_sts=2"), "<h3>Port 03 - Disabled</FONT></h3>"));
}

TEST_F(RmonPages, AHistoryRowsIntervalAndOwnerWrittenWhileDisabledSurviveARestart) {
    const std::string before = get("/rmonlite_histctrl_modify.cgi?ctrl_id=5");
    // This hidden field hands the row's status back with the form: 3 while the row is disabled, 1
    // once it is valid.
    EXPECT_TRUE(has(before, "name=\"entry_status\" value=\"3\"")) << before;
    EXPECT_TRUE(has(before, "name=\"input_interval\" size=\"8\" value=\"1800\"")) << before;
    // Out of range: the probe refuses, the error page names the interval.
    const std::string refused =
        post("/rmonlite_histctrl_modify.cgi", "ctrl_id=5&entry_status=3&input_interval=0&input_owner=x&histctrl_enable=2");
    EXPECT_TRUE(has(refused, "<h2>RMON History Control Table modify</h2>")) << refused;
    EXPECT_TRUE(has(refused, "Set the RMON_HistCtrl.Interval failed!")) << refused;
    // Here histctrl_enable=2 keeps the row disabled while its interval goes from 1800 to 900 and
    // its owner is set.
    const std::string saved = post("/rmonlite_histctrl_modify.cgi",
                                   "ctrl_id=5&entry_status=3&input_interval=900&input_owner=keeper&histctrl_enable=2");
    EXPECT_TRUE(has(saved, "value=\"900\"")) << saved;
    // The kill comes right after the answer, so the change must be in the state folder by the time
    // the save's page is returned.
    ASSERT_NO_FATAL_FAILURE(restart());
    const std::string after = get("/rmonlite_histctrl_modify.cgi?ctrl_id=5");
    EXPECT_TRUE(has(after, "name=\"input_interval\" size=\"8\" value=\"900\"")) << after;
    EXPECT_TRUE(has(after, "name=\"input_owner\" size=\"20\" maxlength=\"20\" value=\"keeper\"")) << after;
    // The restart must bring back the values without enabling the row.
    EXPECT_TRUE(has(after, "name=\"entry_status\" value=\"3\"")) << after;
    const std::string list = get("/rmonlite_histctrl_overview.htm");
    EXPECT_TRUE(has(list, "ctrl_id=5\">5</a></td><td>05</td><td>50</td><td>50</td><td>900</td><td>keeper</td><td>Disabled</td>"))
        << list;
    // Enabling through the form; once valid its inputs are disabled (not
    // posted), and disabling again posts only the radio.
    const std::string on = post("/rmonlite_histctrl_modify.cgi",
                                "ctrl_id=5&entry_status=3&input_interval=900&input_owner=keeper&histctrl_enable=1");
    EXPECT_TRUE(has(on, "<FONT color=green>Enabled")) << on;
    EXPECT_TRUE(has(on, "value=\"900\" Disabled>")) << on;
    const std::string choice = get("/rmonlite_histstat_indexview.htm");
    EXPECT_TRUE(has(choice, "<option value=\"5\">5</option>")) << choice;
    const std::string samples = get("/rmonlite_histstat_index.cgi?RMON_INDEX=5");
    EXPECT_TRUE(has(samples, "<h3>Index 5</h3>")) << samples;
    // The form of a valid row carries entry_status 1. No interval or owner is posted, and the row
    // has to keep its 900 all the same.
    const std::string off = post("/rmonlite_histctrl_modify.cgi", "ctrl_id=5&entry_status=1&histctrl_enable=2");
    EXPECT_TRUE(has(off, "<h3>Index 5 - Disabled</FONT></h3>")) << off;
    // The two spaces stand where Disabled stood while the row was valid, so the input can be
    // edited again.
    EXPECT_TRUE(has(off, "value=\"900\"  >")) << off;
}

}  // namespace
