// Loads the menu and port images before they are shown.
function preloadImages() {
    for (var i = 0; i < arguments.length; i++) { var img = new Image(); img.src = arguments[i]; }
}
