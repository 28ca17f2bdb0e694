// Tabs of the pages that show one of several panels.
function showTab(name, count, index) {
    for (var i = 0; i < count; i++) {
        var el = document.getElementById(name + i);
        if (el) el.style.display = i === index ? "" : "none";
    }
}
