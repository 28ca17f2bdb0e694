<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Restart Device</title>
<link rel="stylesheet" href="k7q_default.css">
<script>
var left = 20;
function tick() {
  var b = document.forms["wait"].go;
  if (left > 0) { b.value = String(left); left--; setTimeout(tick, 1000); }
  else { b.value = "Continue"; b.disabled = false; }
}
</script>
</head>
<body onload="tick()">
<h2>Restart Device</h2>
<p>Restarting Device.....</p>
<form name="wait"><input type="button" name="go" value="20" disabled onclick="top.location='/'"></form>
</body>
</html>
