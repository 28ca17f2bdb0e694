// Menu sections open and close on a click on their title.
document.addEventListener("click", function (e) {
    var sec = e.target.closest ? e.target.closest(".sec") : null;
    if (!sec) return;
    var items = sec.nextElementSibling;
    if (items && items.classList.contains("items")) items.style.display = items.style.display === "none" ? "" : "none";
});
