<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>RMON History</title>
<link rel="stylesheet" href="k7q_default.css">
</head>
<body>
<h2>History Table</h2>
<h3>Index <!--#var sspvar_rmonhist_stat_tag_ssi 0--></h3>
<p><input type="button" value="Previous" onclick="showTable(1)"> <input type="button" value="Next" onclick="showTable(2)">
<input type="button" value="Refresh" onclick="location.href='rmonlite_histstat_index.cgi?ctrl_id=<!--#var sspvar_rmonhist_stat_tag_ssi 0-->'">
<input type="button" value="Cancel &amp; Return" onclick="location.href='rmonlite_histstat_indexview.htm'"></p>
<table class="list" border="1" id="hist1">
<tr><th>Sample Index</th><th>Drop Events</th><th>Octets</th><th>Packets</th><th>Broadcast</th><th>Multicast</th><th>CRC Align Errors</th></tr>
<!--#loop ssploop_rmonhist_stat_tag_index--><tr><td><!--#var sspvar_rmonhist_stat_tag_ssi 2--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 4--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 5--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 6--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 7--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 8--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 9--></td></tr>
<!--#end--></table>
<table class="list" border="1" id="hist2" style="display:none">
<tr><th>Sample Index</th><th>Undersize</th><th>Oversize</th><th>Fragments</th><th>Jabbers</th><th>Collisions</th><th>Utilization (%)</th></tr>
<!--#loop ssploop_rmonhist_stat_tag_index--><tr><td><!--#var sspvar_rmonhist_stat_tag_ssi 2--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 10--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 11--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 12--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 13--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 14--></td><td><!--#var sspvar_rmonhist_stat_tag_ssi 15--></td></tr>
<!--#end--></table>
<script>
function showTable(n) {
  document.getElementById("hist1").style.display = n == 1 ? "" : "none";
  document.getElementById("hist2").style.display = n == 2 ? "" : "none";
}
</script>
</body>
</html>
