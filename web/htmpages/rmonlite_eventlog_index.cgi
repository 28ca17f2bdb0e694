<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON Event Log</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>RMON Event Log</h2>
<h3>Event Index (<!--#var sspvar_rmoneventlog_tag_ssi 0-->)</h3>
<form><input type="button" value="Refresh" onclick="location.href='rmonlite_eventlog_index.cgi?ctrl_id=<!--#var sspvar_rmoneventlog_tag_ssi 0-->'"></form>
<table class="list" border="1">
<tr><th>Log Index</th><th>Log Time</th><th>Description</th></tr>
<!--#loop ssploop_rmoneventlog_tag_index--><tr><td><!--#var sspvar_rmoneventlog_tag_ssi 2--></td><td><!--#var sspvar_rmoneventlog_tag_ssi 3--></td><td><!--#var sspvar_rmoneventlog_tag_ssi 4--></td></tr>
<!--#end--></table>
<p><a href="rmonlite_eventlog_indexview.htm">Back to the event list</a></p>
</body>
</html>
